ECHO sub got %1 and %2
A:\LAST.BAT
ECHO never shown
