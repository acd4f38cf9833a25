// The tag a representation gets when it is made without one.
#include "tarn/Representation.h"

namespace Tarn {

RepTag Representation::GetDefaultTag() {
  RepTag tag;
  tag.id = 0;
  return tag;
}

}  // namespace Tarn
