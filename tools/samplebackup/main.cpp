// make-sample-backup OUT.tar [options]: writes a realistic backup TAR to open with Dredgewell.

#include "SampleBackup.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv)
{
    // QCommandLineParser needs the application object to read the arguments.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Writes a sample backup TAR: a message-body dump with voice messages, "
                                     "their audio files and other members.");
    parser.addHelpOption();
    parser.addPositionalArgument("OUT", "the TAR file to write");
    const QCommandLineOption messages("messages", "number of voice messages (default 20)", "N", "20");
    const QCommandLineOption owners("owners", "number of mailbox owners (default 5)", "N", "5");
    const QCommandLineOption audio("audio-kb", "KB of audio per message (default 16; 0: messages without audio)", "KB", "16");
    const QCommandLineOption padding("padding", "further small members (default 0)", "N", "0");
    const QCommandLineOption gzip("gzip", "compress the TAR with gzip");
    const QCommandLineOption seed("seed", "seed of the generated content (default 1)", "N", "1");
    // Takes no default, so without --drop the value is empty and no message is dropped.
    const QCommandLineOption drop("drop", "messages left out, by number from 0 or a range (the others stay the same)", "N,N-M,...");
    parser.addOptions({messages, owners, audio, padding, gzip, seed, drop});
    // Exits on --help and on unknown options.
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "make-sample-backup: give exactly one output file (see --help)\n");
        return 2;
    }
    sample::SampleOptions options;
    // One flag per numeric conversion, plus ok[5] for the whole --drop list, all checked together
    // below.
    bool ok[6];
    options.messages = parser.value(messages).toInt(&ok[0]);
    options.owners = parser.value(owners).toInt(&ok[1]);
    options.audioKb = parser.value(audio).toInt(&ok[2]);
    options.padding = parser.value(padding).toInt(&ok[3]);
    options.seed = parser.value(seed).toUInt(&ok[4]);
    options.gzip = parser.isSet(gzip);
    ok[5] = true;
    // Empty items such as in "1,,3" are skipped; "3-5" drops 3, 4 and 5, "7" drops only 7, and
    // "5-3" drops nothing because the loop does not run.
    for (const QString& range : parser.value(drop).split(',', Qt::SkipEmptyParts)) {
        bool firstOk = false, lastOk = false;
        // A leading minus leaves the text before '-' empty, so "-2" fails to parse instead of
        // being read as a negative number.
        const int first = range.section('-', 0, 0).toInt(&firstOk);
        const int last = range.contains('-') ? range.section('-', 1, 1).toInt(&lastOk) : first;
        // A range must have both ends numeric; a single failure stops all later inserts through
        // the loop condition.
        ok[5] = ok[5] && firstOk && (lastOk || !range.contains('-'));
        for (int i = first; ok[5] && i <= last; ++i)
            options.dropped.insert(i);
    }
    for (const bool b : ok) {
        if (!b) {
            std::fprintf(stderr, "make-sample-backup: the options take whole numbers (see --help)\n");
            return 2;
        }
    }
    const QString out = parser.positionalArguments().constFirst();
    try {
        // Range checks such as a negative count or zero owners happen inside writeSampleBackup and
        // arrive here as exceptions.
        const sample::SampleSummary s = sample::writeSampleBackup(out, options);
        std::printf("%s: %d messages in %d records (dump %lld bytes, largest record %lld), %d members\n",
                    qPrintable(out), s.messages, s.records, static_cast<long long>(s.dumpBytes),
                    static_cast<long long>(s.largestRecord), s.members);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-backup: %s\n", e.what());
        return 1;
    }
    return 0;
}
