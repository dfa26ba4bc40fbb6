@echo off
rem Logon script: installs the pendrake tools on this machine, or brings
rem them up to date, from the distribution directory shared by a server.
rem For Windows 95 (COMMAND.COM) and Windows NT 4.0 (cmd.exe) alike: the
rem status is read with "if errorlevel N", which both understand and which
rem is true for N and every status above it, so the ladder goes from the
rem highest status down.
rem
rem \\SERVER\PENDRAKE holds install.exe, tar.exe, bzip2.exe, cygwinb19.dll
rem and the *.bz2 archives. N: is a letter that no machine uses for anything
rem else; a machine that has N: connected to the share already keeps it.
rem \\SERVER\LOGS is a share every user may write: each run of install adds
rem one line to PENDRAKE.LOG there (time, computer, user, install directory,
rem status and last line), unless the machine names another log already.
rem C:\PENDRAKE.LOG holds what install printed at this logon, and only then.
if "%PENDRAKE_LOG%"=="" set PENDRAKE_LOG=\\SERVER\LOGS\PENDRAKE.LOG
echo pendrake: no install has run at this logon yet.>C:\PENDRAKE.LOG
if not exist N:\install.exe net use N: \\SERVER\PENDRAKE
if not exist N:\install.exe goto noshare
N:
cd \
install C:\TOOLS >C:\PENDRAKE.LOG
if errorlevel 6 goto unknown
if errorlevel 5 goto busy
if errorlevel 4 goto refused
if errorlevel 3 goto incomplete
if errorlevel 2 goto more
if errorlevel 1 goto failed
echo pendrake: the tools are installed and up to date.
goto end
:more
echo pendrake: installed what one run takes; the next logon installs the rest.
goto end
:busy
echo pendrake: another install on this machine has not ended; nothing was changed, and the next logon tries again.
goto end
:incomplete
echo pendrake: the install is not complete; the next logon finishes it once what is named below is mended:
goto shown
:refused
echo pendrake: install changed nothing; mend what is named below:
goto shown
:failed
echo pendrake: install ended with a failure; the next logon starts it again:
goto shown
:unknown
echo pendrake: install did not run as it should (the program could not be started, or it is not this installer):
:shown
type C:\PENDRAKE.LOG
goto end
:noshare
echo pendrake: N: is not connected to \\SERVER\PENDRAKE; nothing was installed at this logon.
echo pendrake: N: is not connected to \\SERVER\PENDRAKE; nothing was installed at this logon.>C:\PENDRAKE.LOG
:end
C:
