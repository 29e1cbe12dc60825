#include "platform/resources.h"

#include "platform/default_skin.h"
#include "platform/module_state.h"
#include "platform/skin_pack.h"

namespace vexa::platform {

const ResourceSource& OwnResources() {
  // Parsed once. The generator checks the embedded bytes with the same parser, so they
  // always parse; the empty pack behind them only keeps this function total.
  static const std::shared_ptr<const SkinPack> own = [] {
    std::shared_ptr<const SkinPack> pack = SkinPack::ParseStatic(DefaultSkinPackBytes());
    return pack ? pack : SkinPack::Parse(SkinPackBuilder().Serialize());
  }();
  return *own;
}

const ResourceSource& CurrentResources() {
  const ResourceSource* selected = CurrentResourceSource();
  return selected ? *selected : OwnResources();
}

}  // namespace vexa::platform
