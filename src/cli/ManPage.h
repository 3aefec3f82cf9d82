#pragma once
// The parts of dredgewell-cli's man page made from the declaration of its commands (CommandDeclaration.h):
// packaging/dredgewell-cli.1 holds them word for word, which the tests check.

#include <QString>

namespace dw {

// The SYNOPSIS section, in roff.
QString manPageSynopsis();

// The COMMANDS, OPTIONS, EXIT STATUS and ENVIRONMENT sections, in roff.
QString manPageReference();

} // namespace dw
