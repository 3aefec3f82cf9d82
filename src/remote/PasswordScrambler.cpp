/*
 * Turns a password into reversible scrambled text and back. Both directions work on the ANSI bytes
 * and run four chained XOR passes, keyed by four values derived from one integer key. Unscrambling
 * undoes the passes in reverse order and in the reverse direction. Salting puts four fresh salt
 * bytes around the text, two in front and two behind, before scrambling; unsalting drops them
 * after.
 */
#include "remote/PasswordScrambler.h"

#include "platform/AnsiCodePage.h"
#include "platform/AppContext.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QTime>

#include <cmath>

namespace dw {

namespace {

struct Keys {
    int k1, k2, k3, k4;
    // The four moduli turn one integer into four keys; with the default 19437 the keys are 109,
    // 85, 162 and 113.
    explicit Keys(int key) : k1(key % 233 + 11), k2(key % 239 + 7), k3(key % 241 + 5), k4(key % 251 + 3) {}
};

unsigned char mix(unsigned char target, unsigned char neighbour, unsigned char multiplied, int k)
{
    // Plain XOR: the undo pass sees the same neighbour bytes this pass saw, so applying the same
    // mix again gives back the original byte.
    return static_cast<unsigned char>(target ^ neighbour ^ ((multiplied * k) % 256));
}

// Rewritten in place by every salted scramble; the process's salt.
QByteArray& scrambleSalt()
{
    static QByteArray salt(4, '\0');
    return salt;
}

void renewSalt()
{
    QByteArray& salt = scrambleSalt();
    const double secondsSinceMidnight = float(QTime::currentTime().msecsSinceStartOfDay() / 1000.0);
    for (int i = 0; i < 4; ++i) {
        const int c = static_cast<unsigned char>(salt[i]);
        const double r = QRandomGenerator::global()->generateDouble();
        // Each salt byte comes from the previous salt byte, a random factor and the seconds since
        // midnight, and is cut down to 0..255 below.
        const double v = std::nearbyint((c + 1) * 100.0 * r * (secondsSinceMidnight + 1));
        salt[i] = char(static_cast<long long>(v) % 256);
    }
}

} // namespace

int passwordScrambleKey(const AppContext& ctx)
{
    return ctx.settings()->value(QStringLiteral("ApplicationSettings/PasswordScrambleKey"), 19437).toInt();
}

QString ScramblePassword(const QString& text, int key, bool salted)
{
    QByteArray a = toAnsi(text);
    if (salted) {
        renewSalt();
        const QByteArray& salt = scrambleSalt();
        a = salt.left(2) + a + salt.mid(2);
    }
    auto* p = reinterpret_cast<unsigned char*>(a.data());
    const qsizetype n = a.size();
    const Keys k(key);
    for (qsizetype i = 1; i < n; ++i)
        p[i] = mix(p[i], p[i - 1], p[i - 1], k.k1);
    for (qsizetype i = n - 2; i >= 0; --i)
        p[i] = mix(p[i], p[i + 1], p[i + 1], k.k2);
    for (qsizetype i = 2; i < n; ++i)
        p[i] = mix(p[i], p[i - 2], p[i - 1], k.k3);
    for (qsizetype i = n - 3; i >= 0; --i)
        p[i] = mix(p[i], p[i + 2], p[i + 1], k.k4);
    return fromAnsi(a);
}

QString UnscramblePassword(const QString& text, int key, bool salted)
{
    QByteArray a = toAnsi(text);
    auto* p = reinterpret_cast<unsigned char*>(a.data());
    const qsizetype n = a.size();
    const Keys k(key);
    // The scramble's last pass ran backward over bytes already scrambled to the right. Running
    // forward here sees those bytes still in the state the scramble saw.
    for (qsizetype i = 0; i <= n - 3; ++i)
        p[i] = mix(p[i], p[i + 2], p[i + 1], k.k4);
    for (qsizetype i = n - 1; i >= 2; --i)
        p[i] = mix(p[i], p[i - 2], p[i - 1], k.k3);
    for (qsizetype i = 0; i <= n - 2; ++i)
        p[i] = mix(p[i], p[i + 1], p[i + 1], k.k2);
    for (qsizetype i = n - 1; i >= 1; --i)
        p[i] = mix(p[i], p[i - 1], p[i - 1], k.k1);
    // Strips the two leading and the two trailing salt bytes; input shorter than four bytes gives
    // an empty result.
    if (salted)
        a = n >= 4 ? a.mid(2, n - 4) : QByteArray();
    return fromAnsi(a);
}

} // namespace dw
