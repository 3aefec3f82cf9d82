#pragma once
// A message's object id (MessageObjectID): the key its audio files are found by in the backup. Ids
// shorter than the shortest id ever used would pick other messages' files too.

#include <QString>

namespace dw {

inline constexpr int MinimumObjectIdLength = 10;

inline bool isUsableObjectId(const QString& objectId)
{
    return objectId.size() >= MinimumObjectIdLength;
}

// What the program says about an id that is too short.
inline QString invalidObjectIdText(const QString& objectId)
{
    return QStringLiteral("Invalid message objectID value found for that message:") + objectId;
}

} // namespace dw
