@echo off
rem Logon script that takes the pendrake tools off: for as long as users who
rem installed them may still log on, each logon removes them (the first one
rem on a machine takes the files away) and gives that user their settings
rem back. For Windows 95 (COMMAND.COM) and Windows NT 4.0 (cmd.exe) alike,
rem with the statuses read from the highest down, as in login-script.bat.
rem
rem \\SERVER\PENDRAKE holds remove.exe beside install.exe. N: is a letter
rem that no machine uses for anything else. Each run of remove adds its line
rem to the log on \\SERVER\LOGS, as install's runs do.
if "%PENDRAKE_LOG%"=="" set PENDRAKE_LOG=\\SERVER\LOGS\PENDRAKE.LOG
echo pendrake: no remove has run at this logon yet.>C:\PENDRAKE.LOG
if not exist N:\remove.exe net use N: \\SERVER\PENDRAKE
if not exist N:\remove.exe goto noshare
N:
cd \
remove C:\TOOLS >C:\PENDRAKE.LOG
if errorlevel 6 goto unknown
if errorlevel 5 goto busy
if errorlevel 4 goto refused
if errorlevel 3 goto incomplete
if errorlevel 1 goto failed
echo pendrake: the tools are removed, and your settings are as they were before them.
goto end
:busy
echo pendrake: an install or remove on this machine has not ended; nothing was changed, and the next logon tries again.
goto end
:incomplete
echo pendrake: the tools are not all removed; the next logon goes on once no program runs from the install directory:
goto shown
:refused
echo pendrake: remove changed nothing; mend what is named below:
goto shown
:failed
echo pendrake: remove ended with a failure; the next logon starts it again:
goto shown
:unknown
echo pendrake: remove did not run as it should (the program could not be started, or it is not this remover):
:shown
type C:\PENDRAKE.LOG
goto end
:noshare
echo pendrake: N: is not connected to \\SERVER\PENDRAKE; nothing was removed at this logon.
echo pendrake: N: is not connected to \\SERVER\PENDRAKE; nothing was removed at this logon.>C:\PENDRAKE.LOG
:end
C:
