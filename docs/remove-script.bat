@echo off
rem Logon script that takes the pendrake tools off: for as long as users who
rem installed them may still log on, each logon removes them (the first one
rem on a machine takes the files away) and gives that user their settings
rem back. For Windows 95 (COMMAND.COM) and Windows NT 4.0 (cmd.exe) alike.
rem
rem \\SERVER\PENDRAKE holds remove.exe beside install.exe. N: is a letter
rem that no machine uses for anything else.
if not exist N:\remove.exe net use N: \\SERVER\PENDRAKE
if not exist N:\remove.exe goto noshare
N:
cd \
remove C:\TOOLS >C:\PENDRAKE.LOG
if errorlevel 1 goto failed
C:
echo pendrake: remove finished with status 0; C:\PENDRAKE.LOG has what it printed.
goto end
:failed
C:
echo pendrake: remove ended with status 1. What it printed:
type C:\PENDRAKE.LOG
goto end
:noshare
echo pendrake: N: is not connected to \\SERVER\PENDRAKE; nothing was removed.
:end
