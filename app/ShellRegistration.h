#pragma once

#include <QString>

// Registers QBR-GS with the user's desktop at every start: a launcher that opens its flight
// logs, their file type (recognised by the log header, so other ".log" files keep their usual
// handler) and the icon, under the user's data folder (XDG_DATA_HOME, ~/.local/share).
// Only files that are missing or differ are written, so a start normally writes nothing;
// the desktop's caches are refreshed only after a change. Returns true when it wrote.
bool RegisterShellFileTypes(const QString& programPath);

// The launcher's Exec line for the program at programPath, quoted as desktop files need.
QString DesktopExecLine(const QString& programPath);
