/*
 * Builds dump text for tests. messageText writes one voice message with CR LF line ends,
 * dumpRecord escapes it into a single dump line, and dumpOf joins one such line per message.
 * threeMessagesOfTwoOwners is a ready-made dump built on these three.
 */
#include "DumpFixture.h"

namespace dw::test {

QByteArray messageText(const FixtureMessage& m)
{
    // Header names are kept in the mixed letter case they are written in (TO,
    // x-VelvoxSonara-DbMessageId), and the text part contains a bar and a backslash, so that every
    // escape dumpRecord makes is tested.
    QByteArray text = "Message-Id: <" + m.objectId + "@vm.corp.example>\r\n"
                      "From: \"Voice Mail\" <vm@corp.example>\r\n"
                      "TO: " + m.to + "\r\n"
                      "Subject: " + m.subject + "\r\n"
                      "Date: " + m.date + "\r\n"
                      "x-VelvoxSonara-DbMessageId: " + m.objectId + "\r\n"
                      "X-VelvoxSonara-CallerAni: 5550100\r\n"
                      "X-VelvoxSonara-Status: new\r\n"
                      "MIME-Version: 1.0\r\n"
                      "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                      "--b1\r\nContent-Type: text/plain\r\n\r\nA voice message | with a bar \\ and a backslash.\r\n"
                      "--b1\r\nContent-Type: audio/wav\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    for (int i = 0; i < 20; ++i)
        text += QByteArray(76, 'U') + "\r\n";
    return text + "--b1--\r\n";
}

QByteArray dumpRecord(const QByteArray& messageText)
{
    QByteArray escaped;
    escaped.reserve(messageText.size() * 11 / 10);
    // Each backslash, bar and line feed gets a backslash in front of it, and CR is left as it is.
    // For example, "a|b\r\n" becomes a, backslash, bar, b, CR, backslash, LF.
    for (const char c : messageText) {
        if (c == '\\' || c == '|' || c == '\n')
            escaped += '\\';
        escaped += c;
    }
    return "1|2|3|4|5|6|7|8|9|10|11|" + escaped + "|12\n";
}

QByteArray dumpOf(const QList<FixtureMessage>& messages)
{
    QByteArray dump;
    for (const FixtureMessage& m : messages)
        dump += dumpRecord(messageText(m));
    return dump;
}

QByteArray threeMessagesOfTwoOwners()
{
    // The first and third addresses differ only in the case of "ann", so they count as one owner
    // only if addresses are compared without regard to case.
    return dumpOf({{"0000000001AAAA", "\"Ann Owner\" <ann@corp.example>", "First"},
                   {"0000000002BBBB", "\"Bob Brown\" <bob@corp.example>", "Second"},
                   {"0000000003CCCC", "\"Ann O.\" <ANN@corp.example>", "Third"}});
}

} // namespace dw::test
