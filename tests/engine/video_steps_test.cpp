#include <gtest/gtest.h>

#include "engine/video_steps.h"
#include "support/test_support.h"

namespace zov {
namespace {

using Args = std::vector<std::string>;

TEST(VideoSteps, EncodeArgumentsFollowTheCodecAndRateMode) {
  CommonArg arg;
  arg.workRootDir = "/t/1000";
  arg.resMediaType = kResPng;
  arg.ffmpegCmd = "./mac/ffmpeg";
  EXPECT_EQ(VideoSteps::encodeArgs(arg),
            (Args{"./mac/ffmpeg", "-framerate", "25", "-i", "/t/1000/output/frames/%03d.png", "-pix_fmt", "yuv420p",
                  "-vcodec", "libx264", "-b:v", "1000k", "-profile:v", "main", "-level", "4.0", "-bf", "0", "-bufsize",
                  "2000k", "-y", "/t/1000/output/tmp_video.mp4"}));
  arg.enableH265 = true;
  arg.enableCrf = true;
  arg.fps = 30;
  arg.workRootDir = "/t/50%/1000";  // a "%" in the folder is doubled in the pattern only
  EXPECT_EQ(VideoSteps::encodeArgs(arg),
            (Args{"./mac/ffmpeg", "-framerate", "30", "-i", "/t/50%%/1000/output/frames/%03d.png", "-pix_fmt", "yuv420p",
                  "-vcodec", "libx265", "-crf", "29", "-profile:v", "main", "-level", "4.0", "-tag:v", "hvc1",
                  "-bufsize", "2000k", "-y", "/t/50%/1000/output/tmp_video.mp4"}));
}

TEST(VideoSteps, AudioMergeJoinsEveryFileInOrder) {
  EXPECT_EQ(VideoSteps::buildAudioConcatFilter(1), "[1:a]concat=n=1:v=0:a=1[a]");
  EXPECT_EQ(VideoSteps::buildAudioConcatFilter(3), "[1:a][2:a][3:a]concat=n=3:v=0:a=1[a]");
  EXPECT_EQ(VideoSteps::buildAudioConcatFilter(0), "concat=n=0:v=0:a=1[a]");
  CommonArg arg;
  arg.resMediaType = kResSvga;
  arg.svgaFilePath = "/w/a.svga";
  arg.audioList = {"/w/audio/1.mp3", "concat:x.mp3"};
  const Args argv = VideoSteps::mergeAudioArgs(arg);
  ASSERT_EQ(argv.size(), 19u);
  const std::string w = test::tempDir() + "/zov/a/zov_frames/output/";
  EXPECT_EQ(argv[2], w + "tmp_video.mp4");
  EXPECT_EQ(argv[4], "/w/audio/1.mp3");
  // A relative name shaped like a protocol reaches ffmpeg as a plain file path.
  EXPECT_EQ(argv[6].front(), '/');
  EXPECT_EQ(argv[8], "[1:a][2:a]concat=n=2:v=0:a=1[a]");
  EXPECT_EQ(argv.back(), w + "tmp_video_audio.mp4");
}

}  // namespace
}  // namespace zov
