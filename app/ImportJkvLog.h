#pragma once

class CQBRGSApp;

namespace importer {

// File > Import > "JKV log file": choose a file, choose views in the selector, one new 2D
// document per chosen view. A failure is shown to the user and written to the events log;
// documents already opened stay open.
void ImportJkvLog(CQBRGSApp& app);

} // namespace importer
