#pragma once

#include <ostream>
#include <string>

#include "LogImporter.h"
#include "StandardStreams.h"

namespace KolveImport {

// The run's result lines on standard output, each flushed as it is written.
// One that cannot be written (a pipe nobody reads, a full disk) is said once
// on standard error and fails the run; the imports go on, as their rows are
// stored and recorded either way.
class ResultLines {
  public:
    ResultLines(std::ostream& out, MessageLines& messages) : out_(out), messages_(messages) {}
    void Write(const std::string& line);
    bool Failed() const { return failure_.Failed(); }

  private:
    std::ostream& out_;
    MessageLines& messages_;
    KolveTools::OutputFailure failure_;
};

}  // namespace KolveImport
