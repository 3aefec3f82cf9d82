#pragma once
// Run-time failures and the two shapes in which the program reports them:
//   numbered: prefix + number + " (" + description + ") in procedure " + name + " of Form|Module " + owner
//   named:    a fixed text ending in a colon, followed directly by the description.

#include <QString>

#include <stdexcept>

namespace dw {

// Error numbers the program raises itself (the numbering its reports have always used).
enum ErrorNumber : int {
    ErrInvalidCall = 5,
    ErrOverflow = 6,
    ErrTypeMismatch = 13,
    ErrFileNotFound = 53,
    ErrFileAccess = 75,
    ErrPathNotFound = 76,
    ErrInvalidUseOfNull = 94,
    ErrRegistryKey = 1001,
    ErrNoCurrentRecord = 3021,
    ErrItemNotFound = 3265,
    ErrObjectClosed = 3704,
};

class Failure : public std::runtime_error {
public:
    Failure(int number, const QString& description)
        : std::runtime_error(description.toStdString()), m_number(number), m_description(description) {}
    int number() const { return m_number; }
    const QString& description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

enum class OwnerKind { Form, Module };

// e.g. numberedReport("Error ", 5, "Invalid procedure call or argument", "ConnectToTARFile",
//                     OwnerKind::Form, "frmMain")
QString numberedReport(const QString& prefix, int number, const QString& description,
                       const QString& procedure, OwnerKind kind, const QString& owner);
QString numberedReport(const QString& prefix, const Failure& failure, const QString& procedure,
                       OwnerKind kind, const QString& owner);

// e.g. namedReport("Error in PopulateLoginInfo:", description)
QString namedReport(const QString& fixedText, const QString& description);

// Runs one step of a procedure; a Failure (or any other exception) is handed to onError and the
// caller goes on with its next step.
template <typename Step, typename OnError>
bool runStep(Step&& step, OnError&& onError)
{
    try {
        step();
        return true;
    } catch (const Failure& failure) {
        onError(failure);
    } catch (const std::exception& e) {
        onError(Failure(ErrInvalidCall, QString::fromLocal8Bit(e.what())));
    }
    return false;
}

} // namespace dw
