// Work folders: the input caches in this process's run folder Z (WorkArea) and
// the file operations on them. Folder results are absolute, in normal form, and
// carry no trailing "/" unless said otherwise. The path rules throw PathError
// when the run folder cannot be used.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace zov::TempDirUtil {

inline constexpr std::string_view kFramesDirName = "zov_frames";
inline constexpr std::string_view kAudioDirName = "audio";
// The mask-frame folder of a dynamic item is this prefix followed by its key.
inline constexpr std::string_view kImageMaskPrefix = "imgMask_";
inline constexpr std::string_view kTextMaskPrefix = "txtMask_";

// Z, the run folder of this process.
std::string zovRoot();

// Z/B for an input file, B its base name. A base name that is empty, "."
// or ".." would name Z or its parent and is refused with PathError before
// anything is touched. With clean on, the folder is deleted and made again.
std::string prepareWorkDir(std::string_view inputPath, bool clean);

// Whether the input file lies inside its own work folder prepareWorkDir(inputPath),
// which a clean would empty before the input is read. It does when either its path as
// text or the path with symbolic links followed lies there; nothing is created.
// PathError as for prepareWorkDir.
bool liesInWorkDir(std::string_view inputPath);

// The input's work folder, emptied for a new reading; an Error "the input lies
// inside its own work folder <folder>" instead, without touching it, when
// liesInWorkDir. PathError as for prepareWorkDir.
Result<std::string> cleanWorkDirFor(std::string_view inputPath);

// Z/B/zov_frames; nothing is created.
std::string svgaFramesDir(std::string_view inputPath);

// Z/zov_frames: the one cache of PNG inputs. With clean on it is deleted and made again.
std::string pngCacheRoot(bool clean);

// Z/zov_frames/N, N the last element of the input folder after "." and
// ".." are resolved; a folder without a name (the root) is refused.
std::string pngCachedFramesDir(std::string_view inputFolder);

// folder/prefix+key, made with its parents when missing. A key that would
// lead outside folder is refused with PathError; "a/b" stays inside and works.
std::string subDir(std::string_view key, std::string_view folder, std::string_view prefix);

// prepareWorkDir(inputPath, no clean)/prefix+tag, made when missing; same guard as subDir.
std::string maskDir(std::string_view inputPath, std::string_view tag, std::string_view prefix);

// Deletes a folder tree, or a file. Symbolic links are removed, never
// followed. Every failure is ignored.
void deleteDir(std::string_view path);

// Deletes one file; failures are ignored.
void deleteFile(std::string_view path);

// Creates the folder and its missing parents; success is not tested. Nothing
// is made once the process is being stopped (WorkArea::makeFolders).
void ensureDirs(std::string_view path);

}  // namespace zov::TempDirUtil
