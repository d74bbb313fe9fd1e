/*
 * Ties libxml2 parser initialisation and cleanup to one object's lifetime.
 */
#include "app/process_libraries.hpp"

#include <libxml/parser.h>

namespace app {

ProcessLibraries::ProcessLibraries() { xmlInitParser(); }

ProcessLibraries::~ProcessLibraries() { xmlCleanupParser(); }

} // namespace app
