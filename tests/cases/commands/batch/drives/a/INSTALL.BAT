@ECHO OFF
REM installs the sample
IF "%1"=="" GOTO USAGE
MD %1
COPY A:\README.DOC %1
IF EXIST %1\README.DOC ECHO copied to %1
IF NOT EXIST %1\NONE.TXT ECHO no NONE.TXT
CALL A:\SUB.BAT %1 100%
SHIFT
ECHO after shift: %0 %1
GOTO END
:USAGE
ECHO usage: INSTALL dest
:END
ECHO done
ECHO not read
