/*
 * Starts the Qt core application, reads the first argument as a command name and passes the rest
 * to the matching row of a table. The helper command, help and version are tested before the
 * table, so a row with one of their names would not be reached. Commands signal failure by
 * throwing or by their return value; exceptions become a message on standard error and an exit
 * code here.
 */
#include "fxl_modern/cli/cli.h"

#include "fxl_modern/cli/cli_support.h"
#include "fxl_modern/cli/commands.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/xls_child_reader.h"
#include "fxl_modern/version.h"

#include <QCoreApplication>
#include <functional>

namespace fxl::cli {

namespace {

struct Command {
    QString name;
    std::function<int(const QStringList&)> run;
    std::function<QString()> usage;
};

const QList<Command>& commands() {
    static const QList<Command> list{
        {QStringLiteral("evaluate"), command_evaluate, usage_evaluate},
        {QStringLiteral("qr"), command_qr, usage_qr},
        {QStringLiteral("certificates"), command_certificates, usage_certificates},
    };
    return list;
}

} // namespace

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fxl-cli"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        print_err(usage_overview());
        return kExitUsage;
    }
    const QString name = args.at(1);
    if (name == QLatin1String(services::kXlsHelperCommand)) {
        return services::run_xls_helper(args.mid(2));
    }
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        print_out(usage_overview());
        return kExitOk;
    }
    if (name == QLatin1String("--version")) {
        print_out(QStringLiteral("fxl-cli %1").arg(QLatin1String(kVersion)));
        return kExitOk;
    }
    for (const auto& command : commands()) {
        if (command.name != name) {
            continue;
        }
        QStringList rest = args.mid(2);
        // QCommandLineParser skips the first entry as the program name. "fxl-cli qr a.csv"
        // therefore arrives at the command as "fxl-cli qr" and "a.csv".
        rest.prepend(args.at(0) + u' ' + name);
        // The handlers go from special to general. UsageError derives from std::runtime_error, so
        // behind the std::exception handler it would lose its usage text and exit code 2.
        try {
            return command.run(rest);
        } catch (const UsageError& e) {
            print_err(e.message());
            print_err(QString());
            print_err(command.usage());
            return kExitUsage;
        } catch (const core::FxlError& e) {
            print_err(e.message());
            return kExitFailure;
        } catch (const std::exception& e) {
            print_err(QStringLiteral("Unerwarteter Fehler (%1): %2")
                          .arg(QString::fromLatin1(core::error_kind(e)),
                               QString::fromLocal8Bit(e.what())));
            return kExitFailure;
        } catch (...) {
            print_err(QStringLiteral("Unerwarteter Fehler."));
            return kExitFailure;
        }
    }
    print_err(QStringLiteral("Unbekannter Befehl: %1").arg(name));
    print_err(QString());
    print_err(usage_overview());
    return kExitUsage;
}

} // namespace fxl::cli
