// Settings kolve-import gives the database engines of its own process.
#pragma once

namespace KolveImport {

// Switches SQLite's allocation statistics off. They take one lock of the
// whole process on every allocation, which the jobs of a parallel import
// then mostly wait for, and the tool never reads them. Only possible before
// the engine's first use in the process: call it first thing in main. False
// when the engine was already in use (nothing changes then).
bool TuneSqlite();

}  // namespace KolveImport
