// The report channel of one conversion. The driver calls onProgress with
// fractions in increasing order and then exactly one of onError or onComplete.
#pragma once

namespace zov {

class ConvertListener {
 public:
  virtual ~ConvertListener() = default;
  virtual void onError() = 0;
  virtual void onProgress(float fraction) = 0;
  // The product is ready at getFinalFilePath().
  virtual void onComplete() = 0;
};

}  // namespace zov
