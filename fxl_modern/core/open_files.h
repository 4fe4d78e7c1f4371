#pragma once

namespace fxl::core {

// Raises the number of files this process may keep open to the most the system grants (on
// Windows: C runtime streams), once; later calls do nothing. Writers that keep one temporary
// file per part of a document (the workbook's sheets) need that many open at once.
void raise_open_file_limit();

// How many more files the process can open after raise_open_file_limit, leaving room for the
// files any program keeps open (libraries, the window, the documents being read).
long open_file_budget();

} // namespace fxl::core
