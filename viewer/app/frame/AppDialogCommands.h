// The commands of the application's own dialogs: View > Options, Help > Tip of the Day, Check
// For Updates and About, and the tip and the automatic update check at start-up.
#pragma once

class CMyKalvexApp;

void BindAppDialogCommands(CMyKalvexApp& app);
// The start-up's Tip of the Day (when "StartUp" allows it) and automatic update check.
void InstallStartupDialogs(CMyKalvexApp& app);
