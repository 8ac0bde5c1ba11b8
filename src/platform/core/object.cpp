/*
 * Hands out instance ids and empties an object's handles when it is destroyed.
 */
#include "platform/core/object.h"

namespace engine {
namespace {
int g_nextObjectId = 1;
int g_nextAssetId = -1;
}  // namespace

Object::Object() : slot_(std::make_shared<ObjectSlot>()), instanceId_(g_nextObjectId++) { slot_->target = this; }

Object::~Object() { slot_->target = nullptr; }

// Drops the id taken at construction, leaving a gap.
void Object::MarkAsAsset() { instanceId_ = g_nextAssetId--; }

}  // namespace engine
