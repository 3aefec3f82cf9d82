#pragma once
// Voice-like test audio as WAV bytes: 8 kHz mono, G.711 mu-law or 16-bit PCM, as the server records.

#include <QByteArray>

#include <cstdint>

namespace sample {

enum class WavCoding { MuLaw, Pcm16 };

// A run of short tones (frequencies drawn from seed) filling `bytes` bytes of audio data (the WAV
// header comes on top). Throws std::runtime_error when libsndfile refuses.
QByteArray toneWav(WavCoding coding, qint64 bytes, std::uint32_t seed);

} // namespace sample
