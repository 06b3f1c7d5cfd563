ECHO last
