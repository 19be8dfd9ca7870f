/*
 * Checks the ffmpeg command lines for encoding frames into a video and for adding sound to it,
 * without running ffmpeg. Each test fills a CommonArg and compares the resulting arguments, whose
 * order matters because the filter text refers to inputs by position. Input 0 is the silent video
 * written by the encoding step, so audio inputs count from 1. Movie clips are given as start
 * frame, offset into the audio in milliseconds and optional end frame, and are turned into seconds
 * or milliseconds through the frame rate.
 */
#include <gtest/gtest.h>

#include "common/temp_dir_util.h"
#include "engine/video_steps.h"
#include "support/test_support.h"

namespace zov {
namespace {

using Args = std::vector<std::string>;

// The two halves differ in more than the codec name. A fixed bit rate gives "-b:v", while the
// quality mode gives "-crf" in its place; "-bf 0" appears with libx264, and "-tag:v hvc1" with
// libx265, the tag Apple players expect for HEVC in MP4. The buffer size is passed in both.
TEST(VideoSteps, EncodeArgumentsFollowTheCodecAndRateMode) {
  CommonArg arg;
  arg.workRootDir = "/t/1000";
  arg.resMediaType = kResPng;
  arg.ffmpegCmd = "./mac/ffmpeg";
  EXPECT_EQ(VideoSteps::encodeArgs(arg), (Args{"./mac/ffmpeg",
                                               "-framerate",
                                               "25",
                                               "-i",
                                               "/t/1000/output/frames/%03d.png",
                                               "-pix_fmt",
                                               "yuv420p",
                                               "-vcodec",
                                               "libx264",
                                               "-b:v",
                                               "1000k",
                                               "-profile:v",
                                               "main",
                                               "-level",
                                               "4.0",
                                               "-bf",
                                               "0",
                                               "-bufsize",
                                               "2000k",
                                               "-y",
                                               "/t/1000/output/tmp_video.mp4"}));
  arg.enableH265 = true;
  arg.enableCrf = true;
  arg.fps = 30;
  // ffmpeg reads the input name as a number pattern, where a single "%" would start a placeholder;
  // the output name at the end is no pattern and must stay as it is.
  arg.workRootDir = "/t/50%/1000";  // a "%" in the folder is doubled in the pattern only
  EXPECT_EQ(VideoSteps::encodeArgs(arg), (Args{"./mac/ffmpeg",
                                               "-framerate",
                                               "30",
                                               "-i",
                                               "/t/50%%/1000/output/frames/%03d.png",
                                               "-pix_fmt",
                                               "yuv420p",
                                               "-vcodec",
                                               "libx265",
                                               "-crf",
                                               "29",
                                               "-profile:v",
                                               "main",
                                               "-level",
                                               "4.0",
                                               "-tag:v",
                                               "hvc1",
                                               "-bufsize",
                                               "2000k",
                                               "-y",
                                               "/t/50%/1000/output/tmp_video.mp4"}));
}

// A movie's one clip from its first frame is cut at its end frame and at the
// video's end like any other; the audio file given with frames is joined whole.
TEST(VideoSteps, OneClipFromTheStartStopsWhereTheMovieSaysAndUserAudioIsJoined) {
  // The count in "n=" has to equal the number of input labels before it, or ffmpeg refuses the
  // filter.
  EXPECT_EQ(VideoSteps::buildAudioConcatFilter(1), "[1:a]concat=n=1:v=0:a=1[a]");
  EXPECT_EQ(VideoSteps::buildAudioConcatFilter(3), "[1:a][2:a][3:a]concat=n=3:v=0:a=1[a]");
  CommonArg arg;
  arg.resMediaType = kResSvga;
  arg.svgaFilePath = "/w/a.svga";
  arg.totalFrame = 60;
  arg.audioList = {"concat:x.mp3"};
  // From frame 0 to frame 40 at the default 25 frames a second is 40 / 25 = 1.6 seconds, the
  // duration below; the 60 frames of the movie give the final cut at 60 / 25 = 2.4 seconds.
  arg.audioClips = {{0, 0, 40}};
  const Args argv = VideoSteps::mergeAudioArgs(arg);
  // The working folder is named after the movie file without its extension, here "a".
  const std::string w = TempDirUtil::zovRoot() + "/a/zov_frames/output/";
  // A relative name shaped like a protocol reaches ffmpeg as a plain file path.
  EXPECT_EQ(argv[4].front(), '/');
  // The audio path is compared with itself, since its leading slash was checked just above. In the
  // filter, asetpts restarts the clip's clock at zero after the trim, and anull passes a lone clip
  // through unchanged where several would be mixed.
  EXPECT_EQ(argv, (Args{"ffmpeg", "-i", w + "tmp_video.mp4", "-i", argv[4], "-filter_complex",
                        "[1:a]atrim=start=0.000000:duration=1.600000,asetpts=PTS-STARTPTS,adelay=delays=0:all=1[c1];"
                        "[c1]anull,atrim=end=2.400000[a]",
                        "-map", "0:v", "-map", "[a]", "-c:v", "copy", "-c:a", "aac", "-y", w + "tmp_video_audio.mp4"}));

  CommonArg png;
  png.resMediaType = kResPng;
  png.inputPngDirPath = "/w/frames";
  png.workRootDir = "/t/1000";
  png.totalFrame = 60;
  // Here the sound comes from audioPath and no clips are given, so the filter has neither delay
  // nor cut although totalFrame is set.
  png.needAudio = true;
  png.audioPath = "/w/song.mp3";
  EXPECT_EQ(VideoSteps::mergeAudioArgs(png),
            (Args{"ffmpeg", "-i", "/t/1000/output/tmp_video.mp4", "-i", "/w/song.mp3", "-filter_complex",
                  "[1:a]concat=n=1:v=0:a=1[a]", "-map", "0:v", "-map", "[a]", "-c:v", "copy", "-c:a", "aac", "-y",
                  "/t/1000/output/tmp_video_audio.mp4"}));
}

TEST(VideoSteps, ClipsPlayWhereTheMovieStartsThem) {
  CommonArg arg;
  arg.resMediaType = kResSvga;
  arg.svgaFilePath = "/w/a.svga";
  arg.fps = 20;
  arg.totalFrame = 160;
  arg.audioList = {"/w/audio/a.mp3", "/w/audio/b.mp3"};
  // At 20 frames a second the second clip starts after 40 / 20 = 2 seconds, hence delays=2000. It
  // skips the first 1500 ms of its file and plays for (100 - 40) / 20 = 3 seconds. The first clip
  // has no end frame, so its trim has no duration and the cut at 160 / 20 = 8 seconds ends it.
  arg.audioClips = {{0, 0, std::nullopt}, {40, 1500, 100}};
  const Args argv = VideoSteps::mergeAudioArgs(arg);
  // A second audio input moves the filter text to index 8; the assertion stops the test before a
  // shorter list is read there. In that text, normalize=0 keeps amix from lowering the volume of
  // the clips.
  ASSERT_EQ(argv.size(), 19u);
  EXPECT_EQ(argv[8],
            "[1:a]atrim=start=0.000000,asetpts=PTS-STARTPTS,adelay=delays=0:all=1[c1];"
            "[2:a]atrim=start=1.500000:duration=3.000000,asetpts=PTS-STARTPTS,adelay=delays=2000:all=1[c2];"
            "[c1][c2]amix=inputs=2:duration=longest:dropout_transition=0:normalize=0,atrim=end=8.000000[a]");
  // One clip that starts later is delayed alone; an end frame before the start does not cut it.
  EXPECT_EQ(VideoSteps::buildAudioPlacementFilter({{10, 0, 5}}, 25, 50),
            "[1:a]atrim=start=0.000000,asetpts=PTS-STARTPTS,adelay=delays=400:all=1[c1];"
            "[c1]anull,atrim=end=2.000000[a]");
}

}  // namespace
}  // namespace zov
