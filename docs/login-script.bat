@echo off
rem Logon script: installs the pendrake tools on this machine, or brings
rem them up to date, from the distribution directory shared by a server.
rem For Windows 95 (COMMAND.COM) and Windows NT 4.0 (cmd.exe) alike: the
rem status is read with "if errorlevel", which both understand.
rem
rem \\SERVER\PENDRAKE holds install.exe, tar.exe, bzip2.exe, cygwinb19.dll
rem and the *.bz2 archives. N: is a letter that no machine uses for anything
rem else; a machine that has N: connected to the share already keeps it.
if not exist N:\install.exe net use N: \\SERVER\PENDRAKE
if not exist N:\install.exe goto noshare
N:
cd \
install C:\TOOLS >C:\PENDRAKE.LOG
if errorlevel 1 goto failed
C:
echo pendrake: install finished with status 0; C:\PENDRAKE.LOG has what it printed.
goto end
:failed
C:
echo pendrake: install ended with status 1. What it printed:
type C:\PENDRAKE.LOG
goto end
:noshare
echo pendrake: N: is not connected to \\SERVER\PENDRAKE; nothing was installed.
:end
