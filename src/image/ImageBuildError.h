#pragma once

#include "common/FileError.h"

namespace vaduvizu {

// A build that the image compiler refuses because an image would not carry what the project
// files say (a key longer than its field, more rules than a table holds, a missing rules
// list). No image is written; what() names the file and the element or list. Every caller
// handles it as the project file it names being unusable, so it is a FileError; tests tell
// the refusal apart by its type.
class ImageBuildError : public FileError {
public:
    using FileError::FileError;
};

} // namespace vaduvizu
