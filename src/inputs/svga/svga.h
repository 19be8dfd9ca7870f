// The SVGA input as other modules see it: the movie model with its sprites,
// frames, shapes and paths, and the decoding of both movie forms.
//
//   auto movie = SVGAVideoEntity::fromMessageBytes(inflatedBytes, cacheDir);   // 2.x
//   auto doc = parseMovieSpec(specText);                                        // 1.x
//   auto movie = SVGAVideoEntity::fromJson(*doc, cacheDir);
//   movie->prepare();   // extracts the audio of the message form
#pragma once

#include "inputs/svga/frame.h"
#include "inputs/svga/movie.h"
#include "inputs/svga/scale_type.h"
#include "inputs/svga/shape.h"
#include "inputs/svga/sprite.h"
#include "inputs/svga/svga2zov_proto.h"
#include "inputs/svga/svga_path.h"
#include "inputs/svga/svga_size.h"
#include "inputs/svga/svga_transform.h"
#include "inputs/svga/vector_path.h"
