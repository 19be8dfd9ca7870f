// The finishing steps of a conversion: the configuration file, the ffmpeg
// encode, the audio merge, the "zuxt" box inserted with mp4edit and the MD5
// (video road), or the external converter (converter road). Every program
// runs from an argument list, never through a shell.
#pragma once

#include <string>
#include <vector>

#include "common/common_arg.h"

namespace zov::VideoSteps {

// The video road or the converter road, as qazOutput says. True when the product was made.
bool createVideo(CommonArg& arg);
bool createZov(CommonArg& arg);
bool createZovByConvertor(CommonArg& arg);

// The argument lists the steps run; exposed so that they can be checked whole.
std::vector<std::string> encodeArgs(const CommonArg& arg);
std::vector<std::string> mergeAudioArgs(const CommonArg& arg);
std::string buildAudioConcatFilter(int n);
// The filter that plays clip k (input k, from 1) from its start frame, cut
// to its end frame, mixes overlapping clips and ends the soundtrack with the
// video (frames / fps seconds).
std::string buildAudioPlacementFilter(const std::vector<AudioClip>& clips, std::int32_t fps, std::int32_t frames);

// Deletes the temporary videos and the box file of the work output folder.
void cleanTempFiles(const CommonArg& arg);

}  // namespace zov::VideoSteps
