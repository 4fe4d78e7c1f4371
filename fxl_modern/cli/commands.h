#pragma once

#include <QStringList>

namespace fxl::cli {

// Each command takes the arguments after its name (program name first, as Qt expects) and
// returns the exit status. Usage errors are thrown as UsageError.
int command_evaluate(const QStringList& arguments);
int command_qr(const QStringList& arguments);
int command_certificates(const QStringList& arguments);

// German usage texts.
QString usage_overview();
QString usage_evaluate();
QString usage_qr();
QString usage_certificates();

} // namespace fxl::cli
