#include "platform/Sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t initialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

#if defined(__x86_64__)

alignas(16) constexpr uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

bool hasShaInstructions()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool sse41 = __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_SSE4_1);
    return sse41 && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_SHA);
}

// Hashes whole 64-byte blocks into the state with the SHA instructions, which keep the
// state as the word pairs ABEF and CDGH and take four message words at a time.
__attribute__((target("sha,sse4.1"))) void hashBlocks(uint32_t state[8], const unsigned char *data, size_t blocks)
{
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0xB1);
    const __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i words[4];
        for (int group = 0; group < 16; ++group) {
            __m128i &w = words[group % 4];
            if (group < 4) {
                w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * group)), byteOrder);
            } else {
                const __m128i &previous = words[(group + 3) % 4];
                const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(w, words[(group + 1) % 4]),
                                                  _mm_alignr_epi8(previous, words[(group + 2) % 4], 4));
                w = _mm_sha256msg2_epu32(sum, previous);
            }
            __m128i message =
                _mm_add_epi32(w, _mm_load_si128(reinterpret_cast<const __m128i *>(roundConstants + 4 * group)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#else // other processors hash with QCryptographicHash

bool hasShaInstructions() { return false; }
void hashBlocks(uint32_t *, const unsigned char *, size_t) {}

#endif

} // namespace

Sha256::Sha256() : m_hardware(hasShaInstructions()) { reset(); }

void Sha256::reset()
{
    m_portable.reset();
    std::memcpy(m_state, initialState, sizeof m_state);
    m_blockSize = 0;
    m_length = 0;
}

void Sha256::addData(const QByteArray &bytes)
{
    if (!m_hardware) {
        m_portable.addData(bytes);
        return;
    }
    const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    size_t size = size_t(bytes.size());
    m_length += size;
    if (m_blockSize > 0) {
        const size_t taken = std::min(size, size_t(64 - m_blockSize));
        std::memcpy(m_block + m_blockSize, data, taken);
        m_blockSize += int(taken);
        data += taken;
        size -= taken;
        if (m_blockSize < 64)
            return;
        hashBlocks(m_state, m_block, 1);
        m_blockSize = 0;
    }
    hashBlocks(m_state, data, size / 64);
    m_blockSize = int(size % 64);
    std::memcpy(m_block, data + size - m_blockSize, m_blockSize);
}

// The last block is padded with a one bit, zeros and the message's length in bits.
QByteArray Sha256::result() const
{
    if (!m_hardware)
        return m_portable.result();
    uint32_t state[8];
    std::memcpy(state, m_state, sizeof state);
    unsigned char tail[128] = {};
    std::memcpy(tail, m_block, m_blockSize);
    tail[m_blockSize] = 0x80;
    const int tailSize = m_blockSize < 56 ? 64 : 128;
    const uint64_t bits = m_length * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    hashBlocks(state, tail, tailSize / 64);
    QByteArray digest(32, '\0');
    for (int i = 0; i < 32; ++i)
        digest[i] = char(state[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}
