/*
 * Hands the path to the data library, which makes the label.
 */
#include "DatabaseLabel.h"

#include <Zorvat/Application/Data.h>

namespace KolveImport {

std::string DatabaseLabel(std::string_view path) {
    return Zorvat::Application::Data::DatabaseLabel(path);
}

}  // namespace KolveImport
