// FFmpeg's side of the real kit: a file or a sector range of one opened as
// media input, and its sound decoded to the mixer's 48 kHz stereo float.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace device::kit::real {

// Where media comes from: the whole file, or its sectors [start, start +
// count) as a file of their own.
struct MediaSource {
    std::string path;
    bool range = false;
    int32_t startSector = 0;
    int32_t sectorCount = 0;
};

// An opened container over the source, read through our own I/O.
class MediaInput {
public:
    MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;
    ~MediaInput();
    // False with a reason when the source cannot be opened as media.
    bool open(const MediaSource& source, std::string& error);
    void close();
    AVFormatContext* format() const { return format_; }

private:
    struct File;
    std::unique_ptr<File> file_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

// One sound stream's decoder with its resampler to the mixer's format. The
// resampler outlives a reopen, so that a loop goes on without a seam.
class SoundDecoder {
public:
    SoundDecoder() = default;
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;
    ~SoundDecoder();
    bool open(const AVCodecParameters* parameters, std::string& error);
    // Decodes the packet (null: the end of the stream) and appends what
    // comes out to out as interleaved stereo frames. False on a decode
    // error.
    bool decode(const AVPacket* packet, std::vector<float>& out);
    // What the resampler still holds, at the very end.
    void drain(std::vector<float>& out);

private:
    bool convert(const AVFrame* frame, std::vector<float>& out);
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVFrame* frame_ = nullptr;
};

// A sound file decoded in pieces: the first sound stream of the source.
class SoundFile {
public:
    enum class Step { MORE, END, FAILED };
    explicit SoundFile(MediaSource source) : source_(std::move(source)) {}
    ~SoundFile();
    bool open(std::string& error);
    // Decodes the next packet's frames into out; END once the input is
    // exhausted (the resampler drained unless looping continues).
    Step decode(std::vector<float>& out, std::string& error);
    // Starts over from the first frame, keeping the resampler.
    bool rewind(std::string& error);
    void drain(std::vector<float>& out) { sound_.drain(out); }

private:
    bool openInput(std::string& error);
    MediaSource source_;
    MediaInput input_;
    SoundDecoder sound_;
    int stream_ = -1;
    AVPacket* packet_ = nullptr;
};

// A whole sound file's frames (for cues), at most maxFrames of them.
bool decodeWhole(const MediaSource& source, size_t maxFrames, std::vector<float>& out, std::string& error);

}  // namespace device::kit::real
