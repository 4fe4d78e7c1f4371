/*
 * Gives the commands their output, option parsing, offset check and a way to hold values until
 * exit. Written paths go through print_out, progress and notices through print_err, so a script
 * can read the paths alone. Input that cannot be understood is thrown as UsageError, which the
 * caller of the command turns into usage text and exit code.
 */
#include "fxl_modern/cli/cli_support.h"

#include "fxl_modern/core/number_syntax.h"

#include <QDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace fxl::cli {

void print_out(const QString& line) {
    QTextStream out(stdout);
    out << line << '\n';
    // Flushed line by line, so a reader behind a pipe sees the text at once and both streams keep
    // their order in a terminal.
    out.flush();
}

void print_err(const QString& text) {
    QTextStream err(stderr);
    err << text << '\n';
    err.flush();
}

services::ProgressFn progress_to_stderr() {
    return [](const QString& text) { print_err(text); };
}

bool parse_arguments(QCommandLineParser& parser, const QStringList& arguments) {
    // With this mode "-out" means "--out" instead of the short options o, u and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Diese Hilfe anzeigen."));
    parser.addOption(help);
    // parse() reports an error by its return value; process() would print its own message and end
    // the program, past the exit codes used here.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            throw UsageError(QStringLiteral("Unbekannte Option: %1").arg(unknown.join(u", ")));
        }
        // The parser's own text is English, but it names the option between quotes.
        const QString qt_text = parser.errorText();
        const qsizetype open = qt_text.indexOf(u'\'');
        const qsizetype close = qt_text.lastIndexOf(u'\'');
        // From "Missing value after '--out'." this cuts out --out. Without two quotes the name
        // stays empty and the general message below is used.
        const QString option =
            open >= 0 && close > open ? qt_text.mid(open + 1, close - open - 1) : QString();
        if (qt_text.startsWith(QLatin1String("Unexpected value"))) {
            throw UsageError(QStringLiteral("Die Option %1 nimmt keinen Wert an.").arg(option));
        }
        if (!option.isEmpty()) {
            throw UsageError(QStringLiteral("Der Option %1 fehlt ihr Wert.").arg(option));
        }
        throw UsageError(
            QStringLiteral("Die Befehlszeile ist unvollständig: Einer Option fehlt ihr Wert."));
    }
    return !parser.isSet(help);
}

double parse_offset_mm(const QString& text, const QString& option) {
    QString cleaned = text.trimmed();
    if (cleaned.endsWith(QStringLiteral("mm"))) {
        cleaned.chop(2);
    }
    // " 1,5 mm" has become "1,5 " by now; the second trim and the replacement make it "1.5".
    cleaned = cleaned.trimmed().replace(u',', u'.');
    const auto value = core::parse_number(cleaned);
    // Infinity has to be refused before the clamp, which would turn it into a plausible 30.
    if (!value || !std::isfinite(*value)) {
        throw UsageError(
            QStringLiteral("--%1 erwartet Millimeter als Zahl, zum Beispiel 1,5 oder -2.")
                .arg(option));
    }
    // The limit is applied before the rounding: 30.04 is reported and becomes 30, while 2.34
    // passes without a notice and becomes 2.3.
    const double clamped = std::clamp(*value, -30.0, 30.0);
    if (clamped != *value) {
        print_err(
            QStringLiteral("Hinweis: --%1 %2 liegt außerhalb von -30 bis 30 mm und wird auf "
                           "%3 mm begrenzt.")
                .arg(option, text.trimmed(), QString::number(clamped, 'f', 1).replace(u'.', u',')));
    }
    return core::round_half_even(clamped, 1);
}

void print_notices(const QStringList& notices) {
    for (const auto& notice : notices) {
        print_err(QStringLiteral("Hinweis: ") + notice);
    }
}

void print_paths(const QStringList& paths) {
    for (const auto& p : paths) {
        // An empty entry stands for an output that was not written.
        if (!p.isEmpty()) {
            print_out(QDir::toNativeSeparators(p));
        }
    }
}

// A leak checker cannot follow the references of the cells, whose texts it would report as
// lost: there the values are freed as usual.
#if defined(__SANITIZE_ADDRESS__)
#define FXL_LEAKS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FXL_LEAKS_CHECKED 1
#endif
#endif

void keep_until_exit(std::shared_ptr<const void> value) {
#ifdef FXL_LEAKS_CHECKED
    value.reset();
#else
    // Never freed, and reachable from here.
    static auto* const kept = new std::vector<std::shared_ptr<const void>>();
    kept->push_back(std::move(value));
#endif
}

} // namespace fxl::cli
