// The release image volume on an emulated cabinet: the volumes are files of
// its state directory ("/dev/hdb3" is "hdb3"), built with the boot image
// builder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "cabinet/amDisk.h"
#include "tests/cabinet/EmuFixture.h"
#include "tests/support/BootImageBuilder.h"

namespace {

using boottest::BootSpec;
using Bytes = std::vector<uint8_t>;

// Builds boot image volumes as files, runs the disk module on them through their device names, and
// checks the in-memory image table, the return codes and the bytes left on disk. A volume has to
// be initialised, opened and searched before its images can be addressed by index. The search
// fills the table; check, copy, verify and delete then work on its entries. For a repair or an
// update, the destination search ties each destination entry to a source entry, from which the
// copy takes its data. Tests that compare file contents close the volume first.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A header buffer as the module reads it: the full 32 KiB.
Bytes fullHeader(Bytes h) {
    // The header checks may read as many bytes as the header declares, up to 32 KiB, so a shorter
    // buffer would be overrun. The same resize cuts the 34816-byte header of the validity test
    // down to 32 KiB.
    h.resize(AM_DISK_BOOTID_SIZE_MAX, 0);
    return h;
}

// Stores the value little-endian, so 2017 (0x7E1) becomes E1 07 00 00. The header's CRC is not
// renewed: a caller that wants a valid header must call amDiskBootIdValidate afterwards.
void put32(Bytes& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

class AmDiskTest : public cabinettest::EmuFixture {
protected:
    void SetUp() override {
        EmuFixture::SetUp();
        amDiskInit();
        // Each table entry carries a 32 KiB header buffer, so a volume is far too big to be put on
        // the stack lightly.
        src_ = std::make_unique<AM_DISK_VOLUME>();
        dst_ = std::make_unique<AM_DISK_VOLUME>();
        amDiskVolumeInit(src_.get());
        amDiskVolumeInit(dst_.get());
    }
    // Runs after tests that have already closed their volumes too, so closing has to tolerate a
    // second call. The debug level is global and goes back to 0, or later tests would print
    // messages.
    void TearDown() override {
        amDiskVolumeClose(src_.get());
        amDiskVolumeClose(dst_.get());
        amDiskDebugLevel = 0;
        amDiskExit();
        EmuFixture::TearDown();
    }
    // A header is read 32 KiB at a time: the volume goes on behind its
    // images as a partition does.
    void writeVolume(const char* name, Bytes bytes) {
        // The added zeros also end the walk, since they form no valid header. A file read back is
        // therefore 32 KiB longer than the images written, which is why comparisons pass a size.
        bytes.resize(bytes.size() + AM_DISK_BOOTID_SIZE_MAX, 0);
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before a test opens the volume.
        std::ofstream(stateDir_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Bytes readVolume(const char* name, size_t size) {
        Bytes all = readVolume(name);
        // Only ever shortens: a file smaller than expected stays short and fails the comparison
        // instead of being filled up with zeros.
        all.resize(std::min(all.size(), size));
        return all;
    }
    Bytes readVolume(const char* name) {
        std::ifstream in(stateDir_ + "/" + name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    std::unique_ptr<AM_DISK_VOLUME> src_, dst_;
};

TEST_F(AmDiskTest, HeaderValidityWithItsMessages) {
    struct Case {
        const char* what;
        uint32_t size;
        const char* kind;
        uint8_t format;
        bool crcShort;
        int32_t valid;
        const char* message;
    };
    // The sizes probe both limits, 2048 and 32768 bytes. 4095 lies between two accepted sizes and
    // is still refused, so being within the limits is not enough.
    const Case cases[] = {
        {"2048 bytes", 2048, "BTID", 0, false, 1, ""},
        {"control", 4096, "SKIP", 0, false, 1, ""},
        {"2047 bytes", 2047, "BTID", 0, false, 0, "amDiskBootIdIsValid: Invalid header size.\n"},
        {"34816 bytes", 34816, "BTID", 0, false, 0, "amDiskBootIdIsValid: Invalid header size.\n"},
        {"4095 bytes", 4095, "BTID", 0, false, 0, "amDiskBootIdIsValid: Invalid header size.\n"},
        {"crc over 2048 of 4096", 4096, "BTID", 0, true, 0, "amDiskBootIdIsValid: Crc broken.\n"},
        {"kind", 2048, "BOOT", 0, false, 0, "amDiskBootIdIsValid: Unknown magic header.\n"},
        {"format 1", 2048, "BTID", 1, false, 0, "amDiskBootIdIsValid: Unknown header format.\n"},
    };
    amDiskDebugLevel = 1;
    for (const Case& c : cases) {
        BootSpec spec;
        spec.kind = c.kind;
        spec.format = c.format;
        spec.headerSize = c.crcShort ? 2048 : c.size;
        Bytes h = fullHeader(boottest::bootHeader(spec, boottest::patternData(64, 1)));
        // The CRC was made over 2048 bytes and the header now claims 4096. That size is valid in
        // itself, so only the CRC check can refuse it.
        if (c.crcShort) put32(h, AM_DISK_BOOTID_SIZE, c.size);
        cabinettest::StderrCapture err;
        EXPECT_EQ(amDiskBootIdIsValid(h.data()), c.valid) << c.what;
        EXPECT_EQ(err.stop(), c.message) << c.what;
    }
}

TEST_F(AmDiskTest, SearchEntersReleasesStepsOverControlsAndStopsAtGarbage) {
    BootSpec a, skip, b;
    skip.kind = "SKIP";
    skip.imageKiB = 4;
    b.minor = 1;
    Bytes data = boottest::patternData(100, 2);
    writeVolume("hdb3", concat({boottest::image(a, data), boottest::image(skip, {}), boottest::image(b, data),
                                boottest::garbage(4096), boottest::image(a, data)}));
    ASSERT_EQ(amDiskDstVolumeOpen(dst_.get(), "/dev/hdb3"), 0);
    amDiskDebugLevel = 1;
    cabinettest::StderrCapture err;
    // Running into garbage is the normal end of this walk and still returns 0. The message about
    // the header size comes from the garbage, and the image behind it is never reached.
    EXPECT_EQ(amDiskVolumeSearch(dst_.get(), 0), 0);
    EXPECT_EQ(err.stop(),
              "amDiskBootIdIsValid: Invalid header size.\n"
              "amDiskVolumeSearch: Total 2 release image(s) found.\n");
    ASSERT_EQ(dst_->count, 2u);
    EXPECT_EQ(dst_->skipped, 1u);
    // 2048-byte headers, 128 KiB images, a 4 KiB control area.
    EXPECT_EQ(dst_->image[0].sector, 0u);
    EXPECT_EQ(dst_->image[1].sector, 4u + 256u + 4u + 8u);
    EXPECT_EQ(dst_->image[1].bootId[AM_DISK_BOOTID_MINOR], 1);
    // The result points into the volume's own table, not to a copy.
    EXPECT_EQ(amDiskVolumeFind(dst_.get(), "QX4A", 1, 1), &dst_->image[1]);
    EXPECT_EQ(amDiskVolumeFind(dst_.get(), "QX4A", 1, 2), nullptr);
    // Two releases of 100 KiB each: neither the padding up to 128 KiB nor the control area is
    // counted.
    EXPECT_EQ(dst_->totalDataKiB, 200u);
}

// Eleven images are written, with minor numbers 0 to 10. The walk keeps the first ten and drops
// the last, and a full table still counts as success.
TEST_F(AmDiskTest, SearchStopsAtTenReleases) {
    BootSpec spec;
    spec.segmentKiB = 1;
    Bytes volume;
    for (int i = 0; i < 11; ++i) {
        spec.minor = uint8_t(i);
        volume = concat({volume, boottest::image(spec, boottest::patternData(1, uint8_t(i)))});
    }
    writeVolume("hdb3", volume);
    ASSERT_EQ(amDiskSrcVolumeOpen(dst_.get(), "/dev/hdb3"), 0);
    amDiskDebugLevel = 1;
    cabinettest::StderrCapture err;
    EXPECT_EQ(amDiskVolumeSearch(dst_.get(), 0), 0);
    EXPECT_EQ(err.stop(),
              "amDiskVolumeSearch: Release reached AM_DISK_MAX(=10).\n"
              "amDiskVolumeSearch: Total 10 release image(s) found.\n");
    EXPECT_EQ(dst_->count, 10u);
    EXPECT_EQ(dst_->image[9].bootId[AM_DISK_BOOTID_MINOR], 9);
}

TEST_F(AmDiskTest, HeadersFromOutsideCannotLeadTheWalkAstray) {
    // An image size that puts the next header at sector 2^32 would wrap to
    // sector 0 in 32 bits and find the same image again and again.
    BootSpec wrap;
    // The image takes 2 * (2^31 - 2) = 2^32 - 4 sectors, and the 4 sectors of its header bring the
    // next position to exactly 2^32.
    wrap.imageKiB = 0x80000000u - 2;
    Bytes data = boottest::patternData(64, 3);
    writeVolume("hdb3", concat({boottest::bootHeader(wrap, data), data}));
    ASSERT_EQ(amDiskDstVolumeOpen(dst_.get(), "/dev/hdb3"), 0);
    EXPECT_EQ(amDiskVolumeSearch(dst_.get(), 0), 0);
    EXPECT_EQ(dst_->count, 1u);

    // More segments than the entry has room for, or digests past the header.
    for (uint32_t count : {2017u, 200u}) {
        Bytes h = fullHeader(boottest::bootHeader(BootSpec{}, data));
        put32(h, AM_DISK_BOOTID_SEGMENT_COUNT, count);
        // Renews the CRC after the patch, so the header passes as valid and only the usability
        // check is left to refuse it.
        amDiskBootIdValidate(h.data());
        ASSERT_EQ(amDiskBootIdIsValid(h.data()), 1);
        EXPECT_EQ(amDiskBootIdIsUsable(h.data()), 0) << count;
        // Puts the header straight into the table, past the search, to show that the check itself
        // refuses an unusable header before working with its segments.
        std::memcpy(dst_->image[0].bootId, h.data(), h.size());
        EXPECT_EQ(amDiskVolumeCheckDisk(dst_.get(), 0), -3) << count;
    }
}

TEST_F(AmDiskTest, DeleteClearsHeadersFromTheLastDownToTheIndex) {
    BootSpec spec;
    spec.segmentKiB = 4;
    Bytes volume;
    for (int i = 0; i < 3; ++i) {
        spec.minor = uint8_t(i);
        volume = concat({volume, boottest::image(spec, boottest::patternData(8, uint8_t(i)))});
    }
    writeVolume("hdb3", volume);
    ASSERT_EQ(amDiskDstVolumeOpen(dst_.get(), "/dev/hdb3"), 0);
    ASSERT_EQ(amDiskVolumeSearch(dst_.get(), 0), 0);
    ASSERT_EQ(dst_->count, 3u);
    EXPECT_EQ(amDiskVolumeDelete(dst_.get(), 3), -1);
    // Index 1 removes images 1 and 2. A walk stops at the first missing header, so image 2 could
    // not be found again once header 1 was gone.
    EXPECT_EQ(amDiskVolumeDelete(dst_.get(), 1), 0);
    EXPECT_EQ(dst_->count, 1u);
    amDiskVolumeClose(dst_.get());

    Bytes after = readVolume("hdb3", volume.size());
    ASSERT_EQ(after.size(), volume.size());
    // The 8 KiB of data fill two 4 KiB segments exactly, so there is no padding to count.
    const size_t imageBytes = 2048 + 8 * 1024;
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + imageBytes, volume.begin())) << "image 0 untouched";
    for (size_t i = 1; i < 3; ++i) {
        size_t at = i * imageBytes;
        EXPECT_TRUE(std::all_of(after.begin() + long(at), after.begin() + long(at + 2048), [](uint8_t b) { return b == 0; }))
            << "header " << i;
        // The data stays.
        EXPECT_TRUE(std::equal(after.begin() + long(at + 2048), after.begin() + long(at + imageBytes),
                               volume.begin() + long(at + 2048)));
    }
    // Starts over with an empty table, so that the count comes from the disk and not from what the
    // delete left in memory.
    amDiskVolumeInit(dst_.get());
    ASSERT_EQ(amDiskDstVolumeOpen(dst_.get(), "/dev/hdb3"), 0);
    EXPECT_EQ(amDiskVolumeSearch(dst_.get(), 0), 0);
    EXPECT_EQ(dst_->count, 1u);
}

// The last segment's size is its real data, 100 - 64 = 36 KiB, but on disk each segment occupies a
// full 64 KiB slot of 128 sectors. The next image therefore starts 4 + 2 * 128 sectors after this
// one.
TEST_F(AmDiskTest, SegmentLayoutOfAShortLastSegment) {
    Bytes h = fullHeader(boottest::bootHeader(BootSpec{}, boottest::patternData(100, 4)));
    EXPECT_EQ(amDiskBootIdGetSegmentSize(h.data(), 0), 64u * 1024);
    EXPECT_EQ(amDiskBootIdGetSegmentSize(h.data(), 1), 36u * 1024);
    EXPECT_EQ(amDiskBootIdGetSegmentSectorNo(h.data(), 1, 100), 100u + 4 + 128);
    EXPECT_EQ(amDiskBootIdGetNextSectorNo(h.data(), 100), 100u + 4 + 256);
}

TEST_F(AmDiskTest, UpdatedOnlyForALaterTimeOfTheSameRelease) {
    BootSpec early, late, other;
    late.second = 1;
    // Keeps the later time and changes only the release, so the refusal below can come only from
    // the release.
    other = late;
    other.minor = 1;
    Bytes data = boottest::patternData(1, 5);
    Bytes e = fullHeader(boottest::bootHeader(early, data));
    Bytes l = fullHeader(boottest::bootHeader(late, data));
    Bytes o = fullHeader(boottest::bootHeader(other, data));
    EXPECT_EQ(amDiskBootIdIsUpdated(e.data(), l.data()), 1);
    EXPECT_EQ(amDiskBootIdIsUpdated(l.data(), e.data()), 0);
    EXPECT_EQ(amDiskBootIdIsUpdated(e.data(), e.data()), 0);
    EXPECT_EQ(amDiskBootIdIsUpdated(e.data(), o.data()), 0);
    BootSpec nextYear = early;
    nextYear.year = 2007;
    nextYear.month = 1;
    // The year outweighs the month, so January of the later year is still an update. The temporary
    // header lives until the end of the full expression, long enough for the call.
    EXPECT_EQ(amDiskBootIdIsUpdated(e.data(), fullHeader(boottest::bootHeader(nextYear, data)).data()), 1);
}

TEST_F(AmDiskTest, CheckCopyAndVerifyRepairDamagedSegments) {
    BootSpec spec;
    Bytes data = boottest::patternData(100, 6);
    Bytes good = boottest::image(spec, data);
    Bytes damaged = good;
    // Segment 1 (36 KiB, then 28 KiB of padding): garbage in and behind it.
    std::fill(damaged.begin() + 2048 + 64 * 1024 + 10, damaged.end(), 0xEE);
    writeVolume("hdb4", good);
    writeVolume("hdb3", damaged);
    ASSERT_EQ(amDiskSrcVolumeOpen(src_.get(), "/dev/hdb4"), 0);
    // A source's walk reports the first place that holds no header.
    ASSERT_EQ(amDiskSrcVolumeSearch(src_.get(), "QX4A", 1, 0), -6);
    // The -6 does not discard anything: the images found before that place stay in the table and
    // can be used.
    ASSERT_EQ(src_->count, 1u);
    ASSERT_EQ(amDiskDstVolumeOpen(dst_.get(), "/dev/hdb3"), 0);
    ASSERT_EQ(amDiskDstVolumeSearch(src_.get(), dst_.get(), "QX4A", 1, 0), 0);
    ASSERT_EQ(dst_->count, 1u);
    // The entry refers to the source's table, so the source volume must stay open and alive until
    // the copy is done.
    EXPECT_EQ(dst_->image[0].source, &src_->image[0]);

    AM_DISK_PROGRESS progress{};
    // Finding damage is not a failure of the check. It returns 0 and leaves its findings in
    // segmentValid and the totals, which the copy then goes by. Progress ends on the last segment
    // index, 1, at 100 percent.
    EXPECT_EQ(amDiskVolumeCheckDiskEx(dst_.get(), 0, &progress), 0);
    EXPECT_EQ(progress.segment, 1u);
    EXPECT_EQ(progress.percent, 100u);
    EXPECT_EQ(dst_->image[0].segmentValid[0], 1);
    EXPECT_EQ(dst_->image[0].segmentValid[1], 0);
    EXPECT_EQ(dst_->totalInvalidSegments, 1u);
    // Counts the 36 KiB of real data in segment 1, not its 64 KiB slot.
    EXPECT_EQ(dst_->totalInvalidKiB, 36u);
    EXPECT_EQ(amDiskVolumeVerifyDisk(dst_.get(), 0), -3);

    EXPECT_EQ(amDiskVolumeCopyDisk(dst_.get(), 0), 0);
    EXPECT_EQ(amDiskVolumeVerifyDisk(dst_.get(), 0), 0);
    EXPECT_EQ(amDiskVolumeCheckDisk(dst_.get(), 0), 0);
    EXPECT_EQ(dst_->totalInvalidSegments, 0u);
    // With no invalid segment left there is nothing to write, which is reported as 1 and not 0.
    EXPECT_EQ(amDiskVolumeCopyDisk(dst_.get(), 0), 1);
    amDiskVolumeClose(dst_.get());
    // The copy wrote the 36 KiB and 28 KiB of zeros behind them.
    EXPECT_EQ(readVolume("hdb3", good.size()), good);
}

TEST_F(AmDiskTest, DestinationSearchPlacesMissingReleasesFromTheSource) {
    BootSpec r0, r1;
    r1.minor = 1;
    Bytes d0 = boottest::patternData(8, 7), d1 = boottest::patternData(8, 8);
    r0.segmentKiB = r1.segmentKiB = 4;
    writeVolume("hdb4", concat({boottest::image(r0, d0), boottest::image(r1, d1)}));
    BootSpec r0old = r0;
    // Only the build time differs from the source's release, so the header has to be replaced
    // while the data on the disk is already right.
    r0old.hour = 9;
    writeVolume("hdb3", boottest::image(r0old, d0));
    ASSERT_EQ(amDiskSrcVolumeOpen(src_.get(), "/dev/hdb4"), 0);
    ASSERT_EQ(amDiskSrcVolumeSearch(src_.get(), "QX4A", 1, 0), -6);
    ASSERT_EQ(src_->count, 2u);
    ASSERT_EQ(amDiskDstVolumeOpen(dst_.get(), "/dev/hdb3"), 0);
    ASSERT_EQ(amDiskDstVolumeSearch(src_.get(), dst_.get(), "QX4A", 1, 0), 0);
    ASSERT_EQ(dst_->count, 2u);
    // The source's later build of release 1.00 replaces the header.
    EXPECT_EQ(dst_->image[0].writeBootId, 1);
    EXPECT_EQ(dst_->image[0].bootId[AM_DISK_BOOTID_HOUR], 10);
    // Release 1.01 is missing: it goes behind 1.00.
    EXPECT_EQ(dst_->image[1].sector, 4u + 16);
    EXPECT_EQ(dst_->image[1].writeBootId, 1);
    // A release that has just been placed starts with both its segments marked invalid, before any
    // check has run.
    EXPECT_EQ(dst_->image[1].invalidSegments, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        // The search changed only the table; this call puts the new header on the disk. Image 0
        // then has nothing to copy and gives 1, while the missing image 1 gets its data and gives
        // 0.
        EXPECT_EQ(amDiskVolumeCopyBootId(dst_.get(), i), 0);
        EXPECT_EQ(amDiskVolumeCheckDisk(dst_.get(), i), 0);
        EXPECT_EQ(amDiskVolumeCopyDisk(dst_.get(), i), i == 0 ? 1 : 0);
        EXPECT_EQ(amDiskVolumeVerifyBootId(dst_.get(), i), 0);
    }
    amDiskVolumeClose(dst_.get());
    // Both volumes now hold two images of 2048 + 8192 = 10240 bytes, so they must agree over 20480
    // bytes.
    EXPECT_EQ(readVolume("hdb3", 20480), readVolume("hdb4", 20480));
}

TEST_F(AmDiskTest, AbortStopsTheLongOperations) {
    writeVolume("hdb3", boottest::image(BootSpec{}, boottest::patternData(100, 9)));
    ASSERT_EQ(amDiskDstVolumeOpen(dst_.get(), "/dev/hdb3"), 0);
    ASSERT_EQ(amDiskVolumeSearch(dst_.get(), 0), 0);
    // The request is made before any operation runs and stays in force: check and copy both give
    // 2.
    amDiskVolumeAbort(dst_.get());
    EXPECT_EQ(amDiskVolumeCheckDisk(dst_.get(), 0), 2);
    EXPECT_EQ(amDiskVolumeCopyDisk(dst_.get(), 0), 2);
    // The index is checked before the abort request, so an unknown image still gives -1.
    EXPECT_EQ(amDiskVolumeCheckDisk(dst_.get(), 1), -1);
}

TEST_F(AmDiskTest, AppendWritesTheHeaderBehindTheLastImage) {
    BootSpec r0, r1;
    r1.minor = 1;
    r0.segmentKiB = r1.segmentKiB = 4;
    Bytes d1 = boottest::patternData(8, 11);
    writeVolume("hdb4", boottest::image(r1, d1));
    writeVolume("hdb3", boottest::image(r0, boottest::patternData(8, 10)));
    ASSERT_EQ(amDiskSrcVolumeOpen(src_.get(), "/dev/hdb4"), 0);
    // The plain search returns 0 on a source as well; the -6 in other tests comes from
    // amDiskSrcVolumeSearch.
    ASSERT_EQ(amDiskVolumeSearch(src_.get(), 0), 0);
    ASSERT_EQ(amDiskDstVolumeOpen(dst_.get(), "/dev/hdb3"), 0);
    ASSERT_EQ(amDiskVolumeSearch(dst_.get(), 0), 0);
    EXPECT_EQ(amDiskVolumeAppend(dst_.get(), &src_->image[0]), 0);
    ASSERT_EQ(dst_->count, 2u);
    // The first image ends at 10240 bytes, which is sector 20.
    EXPECT_EQ(dst_->image[1].sector, 20u);
    // No check is needed first, because the segments of an appended entry already count as
    // invalid.
    EXPECT_EQ(amDiskVolumeCopyDisk(dst_.get(), 1), 0);
    EXPECT_EQ(amDiskVolumeVerifyDisk(dst_.get(), 1), 0);
    // The last segment is full, so there is no padding to clear and the result is 1.
    EXPECT_EQ(amDiskVolumeClearDiskPadding(dst_.get(), 1, 0), 1);
    amDiskVolumeClose(dst_.get());
    Bytes after = readVolume("hdb3");
    Bytes expected = boottest::image(r1, d1);
    // Makes sure the file is long enough for the comparison, which would otherwise read past the
    // end of the buffer.
    ASSERT_GE(after.size(), 10240u + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), after.begin() + 10240));
}

TEST_F(AmDiskTest, OpenOnlyThroughTheBootDisks) {
    EXPECT_EQ(amDiskDstVolumeOpen(dst_.get(), "/dev/hdb3"), -2) << "no such file in the state directory";
    writeVolume("hdb3", {});
    // This file exists by now, so the refusal below is due to the form of the path and not to a
    // missing file.
    const std::string host = stateDir_ + "/hdb3";
    for (const char* path : {"/dev/sda1", "/dev/hdb", "/dev/hdb3/../x", host.c_str()})
        EXPECT_EQ(amDiskDstVolumeOpen(dst_.get(), path), -2) << path;
    // None of the refused opens left the volume open, so the search has nothing to work on.
    EXPECT_EQ(amDiskVolumeSearch(dst_.get(), 0), -1);
    EXPECT_EQ(amDiskDstVolumeOpen(dst_.get(), "/dev/hdb3"), 0);
    // The file holds only the 32 KiB of zeros: an empty volume is searched successfully and has no
    // images.
    EXPECT_EQ(amDiskVolumeSearch(dst_.get(), 0), 0);
    EXPECT_EQ(dst_->count, 0u);
}

TEST_F(AmDiskTest, TemporaryBootHeaderInTheCabinetsTmp) {
    BootSpec spec;
    Bytes h = fullHeader(boottest::bootHeader(spec, boottest::patternData(4, 12)));
    uint8_t back[AM_DISK_TEMPORARY_SIZE] = {};
    EXPECT_EQ(amDiskBootIdWriteTemporary(nullptr), -1);
    EXPECT_EQ(amDiskBootIdReadTemporary(nullptr), -1);
    // Nothing has been written yet, and a missing file is told apart (-5) from a null buffer (-1).
    EXPECT_EQ(amDiskBootIdReadTemporary(back), -5);
    EXPECT_EQ(amDiskBootIdWriteTemporary(h.data()), 0);
    EXPECT_EQ(amDiskBootIdWriteTemporary(h.data()), 0) << "the folder is there already";
    EXPECT_EQ(amDiskBootIdReadTemporary(back), 0);
    EXPECT_EQ(std::memcmp(back, h.data(), sizeof(back)), 0);
    const std::string file = stateDir_ + "/tmp/vornboot/bootid";
    EXPECT_EQ(access(file.c_str(), F_OK), 0);
    EXPECT_EQ(amDiskBootIdClearTemporary(), 0);
    EXPECT_NE(access(file.c_str(), F_OK), 0);
    // Clearing when the file is already gone also succeeds.
    EXPECT_EQ(amDiskBootIdClearTemporary(), 0);
    // A control header leaves the file empty.
    spec.kind = "SKIP";
    Bytes c = fullHeader(boottest::bootHeader(spec, {}));
    EXPECT_EQ(amDiskBootIdWriteTemporary(c.data()), 0);
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so the position is the file's size. A missing file would
    // give -1, so this also shows that the file exists.
    EXPECT_EQ(in.tellg(), 0);
}

TEST_F(AmDiskTest, InvalidSegmentListAsRuns) {
    BootSpec spec;
    spec.segmentKiB = 1;
    writeVolume("hdb3", boottest::image(spec, boottest::patternData(8, 13)));
    ASSERT_EQ(amDiskDstVolumeOpen(dst_.get(), "/dev/hdb3"), 0);
    ASSERT_EQ(amDiskVolumeSearch(dst_.get(), 0), 0);
    AM_DISK_IMAGE& e = dst_->image[0];
    // A 0 marks an invalid segment. Segments 0 and 7 stand alone and 2, 3 and 4 form a run, which
    // gives "0, 2-4, 7, " with the separator after the last entry too.
    const uint8_t valid[8] = {0, 1, 0, 0, 0, 1, 1, 0};
    std::memcpy(e.segmentValid, valid, 8);
    // The list is expected on stderr with the debug level raised, like the module's other
    // messages.
    amDiskDebugLevel = 1;
    cabinettest::StderrCapture err;
    EXPECT_EQ(amDiskVolumePrintInvalidSegmentList(dst_.get(), 0), 0);
    EXPECT_EQ(err.stop(), "0, 2-4, 7, \n");
    EXPECT_EQ(amDiskVolumePrintInvalidSegmentList(dst_.get(), 1), -1);
}

}  // namespace
