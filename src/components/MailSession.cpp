/*
 * Runs SMTP calls through one libcurl easy handle that lasts as long as the session, so a
 * connection opened by testConnection can be reused by send. Both calls set their options and then
 * go through perform, which builds the URL, sets the time limits and the debug callback, and runs
 * the transfer on a worker thread when a wait hook is set. The debug callback feeds noteTraffic,
 * which logs the dialogue, counts body bytes instead of logging them, and keeps the last reply and
 * the last refusal code. flushBodySize turns the counted bytes into one log line before the next
 * dialogue line and at the end of each call.
 */
#include "components/MailSession.h"

#include <QSysInfo>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>

namespace dw {

namespace {

struct EasyCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// libcurl expects 0 from a debug callback. session is the pointer perform sets as DEBUGDATA.
int debugCallback(CURL*, curl_infotype kind, char* data, size_t size, void* session)
{
    static_cast<MailSession*>(session)->noteTraffic(kind, data, size);
    return 0;
}

// Borrows the message and counts how far it has been read. It lives on send's stack for the whole
// transfer.
struct Upload {
    const QByteArray& bytes;
    qsizetype offset = 0;
};

size_t readCallback(char* buffer, size_t size, size_t count, void* source)
{
    auto* upload = static_cast<Upload*>(source);
    // A 100-byte message read into a 64-byte buffer gives 64, then 36, then 0, and 0 tells libcurl
    // the body has ended.
    const size_t n = std::min(size * count, static_cast<size_t>(upload->bytes.size() - upload->offset));
    std::memcpy(buffer, upload->bytes.constData() + upload->offset, n);
    upload->offset += static_cast<qsizetype>(n);
    return n;
}

} // namespace

struct MailSession::Handle {
    std::unique_ptr<CURL, EasyCleanup> curl;
    // libcurl writes its detailed failure text here once the buffer is set as CURLOPT_ERRORBUFFER.
    char error[CURL_ERROR_SIZE] = {};
};

MailSession::MailSession() : m_handle(std::make_unique<Handle>())
{
    static std::once_flag once;
    // curl_global_init must run before any handle is made and must not run twice at once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_handle->curl.reset(curl_easy_init());
}

MailSession::~MailSession() = default;

void MailSession::clearSessionLog()
{
    m_log.clear();
    m_bodyBytes = 0;
}

QByteArray MailSession::url() const
{
    // Built part by part so that whatever the user typed as the host stays a host name.
    std::unique_ptr<CURLU, UrlCleanup> url(curl_url());
    // An IPv6 address goes on as typed (the ACE form of a name has no room for it); a name in its ACE form.
    const QString typed = m_host.trimmed();
    // A host that contains ':' is taken as an IPv6 address. Any other name is turned into its
    // ASCII form, and a name that cannot be turned gives an empty host and so an empty URL.
    const QByteArray host = typed.contains(QLatin1Char(':')) ? typed.toLatin1() : QUrl::toAce(typed);
    // "::1" becomes "[::1]"; an address already in brackets stays as it is.
    const QByteArray bracketed = host.contains(':') && !host.startsWith('[') ? '[' + host + ']' : host;
    // libcurl takes the path of an smtp URL as the name it greets the server with.
    // Percent-encoding keeps the machine name inside the path.
    const QByteArray helo = '/' + QUrl::toPercentEncoding(QSysInfo::machineHostName());
    if (!url || host.isEmpty() || curl_url_set(url.get(), CURLUPART_SCHEME, "smtp", 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_HOST, bracketed.constData(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(m_port).constData(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_PATH, helo.constData(), 0) != CURLUE_OK)
        return {};
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        return {};
    QByteArray result(text);
    curl_free(text);
    return result;
}

bool MailSession::perform()
{
    CURL* curl = m_handle->curl.get();
    // Reset so that the code and reply describe this call only.
    m_lastRefusal = 0;
    m_lastReplyCode = 0;
    m_lastReply.clear();
    const QByteArray target = url();
    if (!curl || target.isEmpty()) {
        m_log.append(QStringLiteral("* Not a usable SMTP server name: \"%1\"").arg(m_host));
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_URL, target.constData());
    // Keeps libcurl from using signals for its time limits, since the transfer may run on a worker
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeouts.connectMs));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(m_timeouts.responseSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeouts.totalMs));
    // libcurl calls the debug function only while verbose is on, and the session log depends on
    // it.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugCallback);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_handle->error);
    // Cleared so that a text from an earlier call is not reported; when libcurl writes nothing,
    // the reason falls back to curl_easy_strerror.
    m_handle->error[0] = '\0';

    CURLcode result;
    if (!m_waitHook) {
        result = curl_easy_perform(curl);
    } else {
        // Only the worker touches the handle and the session log until the call is over.
        auto call = std::async(std::launch::async, [curl] { return curl_easy_perform(curl); });
        // Polls every 25 ms so the hook runs while the worker waits on the network.
        while (call.wait_for(std::chrono::milliseconds(25)) != std::future_status::ready)
            m_waitHook();
        result = call.get();
    }
    flushBodySize();
    if (result == CURLE_OK)
        return true;
    // A failure with no reply of 400 or above, such as a time-out, leaves the code at 0.
    m_lastReplyCode = m_lastRefusal;
    const QString reason = QString::fromUtf8(m_handle->error[0] ? m_handle->error : curl_easy_strerror(result));
    m_log.append(QStringLiteral("* ") + reason);
    return false;
}

bool MailSession::testConnection()
{
    CURL* curl = m_handle->curl.get();
    if (curl) {
        // Clears what an earlier send set, so NOOP goes out without MAIL FROM, recipients or a
        // body.
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, nullptr);
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    }
    return perform();
}

bool MailSession::send(const QString& sender, const QStringList& recipients, const QByteArray& message)
{
    // An address never carries a command or a line of its own into the conversation.
    const auto steering = [](const QString& address) {
        return std::any_of(address.begin(), address.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    };
    if (steering(sender) || std::any_of(recipients.begin(), recipients.end(), steering)) {
        m_lastReplyCode = 0;
        m_lastReply.clear();
        m_log.append(QStringLiteral("* not sent: an address holds a control character"));
        return false;
    }
    CURL* curl = m_handle->curl.get();
    std::unique_ptr<curl_slist, SlistFree> rcpt;
    for (const QString& recipient : recipients) {
        // curl_slist_append returns the head of the list. Releasing before reset keeps the list
        // from being freed while grown still holds it. When append fails, the list stays as it was
        // without that recipient.
        curl_slist* grown = curl_slist_append(rcpt.get(), ('<' + recipient.toUtf8() + '>').constData());
        if (grown) {
            (void)rcpt.release();
            rcpt.reset(grown);
        }
    }
    const QByteArray from = '<' + sender.toUtf8() + '>';
    Upload upload{message};
    if (curl) {
        // Undoes the NOOP request and NOBODY that testConnection set.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt.get());
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readCallback);
        curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    }
    const bool sent = perform();
    if (curl) {
        // The list and the body live only for this call.
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
        curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    }
    return sent;
}

void MailSession::noteTraffic(int kind, const char* data, size_t size)
{
    if (kind == CURLINFO_DATA_OUT) {
        // Body bytes are only counted; flushBodySize later logs them as a single line.
        m_bodyBytes += static_cast<qint64>(size);
        return;
    }
    // libcurl's own informational lines (connection bundles, reuse, addresses) are its bookkeeping,
    // not the dialogue; the reason of a failure is added from its error text when a call fails.
    if (kind != CURLINFO_HEADER_IN && kind != CURLINFO_HEADER_OUT)
        return;
    // Flushed first so the body size appears in the log before the reply that follows the body.
    flushBodySize();
    const QString text = QString::fromUtf8(data, static_cast<qsizetype>(size)).trimmed();
    const QString prefix = kind == CURLINFO_HEADER_IN ? QStringLiteral("< ") : QStringLiteral("> ");
    for (const QString& line : text.split(QStringLiteral("\n"))) {
        // Replies of 400 and above refuse; the QUIT reply that follows does not count.
        if (kind == CURLINFO_HEADER_IN && line.left(3).toInt() >= 400)
            m_lastRefusal = line.left(3).toInt();
        // Blank lines never become the last reply.
        if (kind == CURLINFO_HEADER_IN && !line.trimmed().isEmpty())
            m_lastReply = line.trimmed();
        m_log.append(prefix + line.trimmed());
    }
}

void MailSession::flushBodySize()
{
    if (m_bodyBytes == 0)
        return;
    // Each flush writes one line, so one body is logged once however many chunks libcurl sent.
    m_log.append(QStringLiteral("> [message body, %1 bytes]").arg(m_bodyBytes));
    m_bodyBytes = 0;
}

} // namespace dw
