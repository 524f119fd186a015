/*
 * Turns the bytes of a cue sheet into a list of cues, refusing the whole sheet at the first field
 * that does not fit the format. parseCueSheet checks the header and walks the cues in order, with
 * readSound taking the part that depends on the sound kind. Both draw from one Reader, whose
 * position moves forward as fields are taken, so fields must be read in exactly the order they are
 * stored. File paths also pass isPlainRelativePath before a sheet is accepted.
 */
#include "device/kit/CueSheet.h"

#include <cmath>
#include <cstring>

namespace device::kit {

namespace {

// A cursor over the sheet's bytes that never reads past them.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    // at_ never exceeds size_, so the subtraction cannot wrap, whereas at_ + n could for a huge n.
    bool has(size_t n) const { return size_ - at_ >= n; }
    bool u8(uint8_t& v) {
        if (!has(1)) return false;
        v = bytes_[at_++];
        return true;
    }
    bool u16(uint16_t& v) {
        if (!has(2)) return false;
        // Built byte by byte, so the result does not depend on the host's byte order or on
        // alignment: 0x34 0x12 gives 0x1234.
        v = static_cast<uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    bool u32(uint32_t& v) {
        if (!has(4)) return false;
        // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or
        // more would be shifted into the sign bit.
        v = static_cast<uint32_t>(bytes_[at_]) | static_cast<uint32_t>(bytes_[at_ + 1]) << 8 |
            static_cast<uint32_t>(bytes_[at_ + 2]) << 16 | static_cast<uint32_t>(bytes_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    bool f32(float& v) {
        uint32_t bits;
        if (!u32(bits)) return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    bool text(size_t n, std::string& out) {
        if (!has(n)) return false;
        out.assign(reinterpret_cast<const char*>(bytes_ + at_), n);
        at_ += n;
        return true;
    }
    bool samples(size_t count, std::vector<int16_t>& out) {
        // Dividing what is left avoids overflow in count * 2. It also comes before the resize, so
        // a false count cannot claim more memory than the sheet has bytes for.
        if (count > (size_ - at_) / 2) return false;
        out.resize(count);
        for (size_t i = 0; i < count; ++i, at_ += 2)
            out[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8));
        return true;
    }
    bool onlyZerosLeft() const {
        for (size_t i = at_; i < size_; ++i)
            if (bytes_[i] != 0) return false;
        return true;
    }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
};

// NaN fails the first comparison and so ends as 0, like negative values; 1.5 becomes 1.
float limitVolume(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }

bool readSound(Reader& in, Cue& cue) {
    uint8_t kind;
    // The kind is range-checked before it is cast to CueSound, and the short-circuit order matches
    // the stored order of kind, then volume.
    if (!in.u8(kind) || kind > static_cast<uint8_t>(CueSound::PCM) || !in.f32(cue.volume)) return false;
    cue.sound = static_cast<CueSound>(kind);
    cue.volume = limitVolume(cue.volume);
    if (cue.sound == CueSound::FILE) {
        uint16_t length;
        return in.u16(length) && in.text(length, cue.file) && isPlainRelativePath(cue.file);
    }
    if (cue.sound == CueSound::PCM) {
        uint32_t frames;
        if (!in.u32(cue.rate) || !in.u8(cue.channels) || !in.u32(frames)) return false;
        // Checked before the samples are read, because the channel count multiplies the frame
        // count: 100 stereo frames are 200 samples, or 400 bytes.
        if (cue.rate < kMinPcmRate || cue.rate > kMaxPcmRate || cue.channels < 1 || cue.channels > 2) return false;
        return in.samples(static_cast<size_t>(frames) * cue.channels, cue.pcm);
    }
    return true;
}

}  // namespace

bool isPlainRelativePath(const std::string& path) {
    // A string taken from the sheet can contain a NUL, at which a C file call would end the path,
    // opening a different name from the one checked here.
    if (path.empty() || path[0] == '/' || path.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Compares whole components, so "a/../b" is refused while "a..b/c" passes. Empty
        // components, as in "a//b" or "a/", pass as well.
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

bool parseCueSheet(const void* data, size_t size, std::vector<Cue>& out) {
    if (data == nullptr) return false;
    Reader in(static_cast<const uint8_t*>(data), size);
    std::string magic;
    uint32_t count;
    if (!in.text(4, magic) || std::memcmp(magic.data(), kCueSheetMagic, 4) != 0 || !in.u32(count)) return false;
    if (count > kMaxCues) return false;
    // Cues are gathered locally and moved to out only once the whole sheet has been accepted,
    // which keeps out unchanged on every failure.
    std::vector<Cue> cues;
    for (uint32_t i = 0; i < count; ++i) {
        Cue cue;
        uint8_t length;
        // The shortest cue, with no name and no sound, takes 10 bytes: 4 for frames, 1 for the
        // name length, 1 for the kind and 4 for the volume.
        if (!in.u32(cue.frames) || !in.u8(length) || !in.text(length, cue.name) || !readSound(in, cue)) return false;
        cues.push_back(std::move(cue));
    }
    if (!in.onlyZerosLeft()) return false;
    out = std::move(cues);
    return true;
}

}  // namespace device::kit
