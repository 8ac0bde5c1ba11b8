// The player's coin wallet: the balance in memory, stored through PlayerPrefsUtil::Coins, shown
// in the coin counter as an amount followed by " $", and, for purchases, a row of coins flying one
// after another from a start rectangle to the counter's icon.
//
// One per scene that shows coins, reached through Instance(); the newest wallet wins, and a
// newcomer destroys the older one's object at once, inside its own Awake.
//
// The balance is read from the store before the wallet's first frame, so Coins() reads 0 until
// then. The flying coins come from a pool made at the same moment under animationContainer: a
// grant creates coin objects only while every earlier one is still in flight.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace engine {
class AudioClip;
class AudioSource;
class RectTransform;
class Text;
}  // namespace engine

namespace Orvane::Utils {
class ObjectPool;
}

namespace Orvane::Controllers {

class CoinController : public engine::Component {
public:
    CoinController();
    ~CoinController() override;

    // The live wallet, or null.
    static CoinController* Instance() { return instance_.get(); }

    // Scene references and settings, in the scene file's order.
    engine::Ref<engine::RectTransform> animateFrom;         // default start of the flying coins
    engine::Ref<engine::RectTransform> animateTo;           // the counter's icon: end position and size
    engine::Ref<engine::RectTransform> animationContainer;  // parent of the flying coins and of the pool
    engine::Ref<engine::RectTransform> coinPrefab;          // template of one coin
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::AudioClip> coinClip;
    engine::Ref<engine::Text> coinsText;
    float animationDuration = 0;  // flight time of one coin, seconds; the scene sets it
    // Balance of a player who has never stored one; not stored until the next change.
    std::int32_t coinsToStart = 500;
    float delayBetweenCoins = 0.19f;

    std::int32_t Coins() const { return coins_; }

    // Adds `coins` (negative to pay), stores the balance and shows it at once. Not clamped in
    // memory; the store keeps at least 0.
    void GiveCoins(std::int32_t coins);
    // A purchase: the balance grows and is stored at once, while the counter follows the flying
    // coins as they land. Grants under 10 coins fly none and leave the counter as it was.
    void GiveCoinsIAP(std::int32_t coins);
    // Flies one coin per entry of `fromRects`, or, when it is null, up to 10 coins (one per 10
    // granted) from animateFrom; coin i sets the counter to its share of the way from
    // fromCoinAmount to toCoinAmount when it lands, the last one to toCoinAmount exactly.
    void AnimateCoins(std::int32_t fromCoinAmount, std::int32_t toCoinAmount,
                      const std::vector<engine::Ref<engine::RectTransform>>* fromRects);
    // Up to 50: "{0} $"; above: digit groups of three and " $" ("1,250 $").
    void SetCoinsText(std::int32_t coins);
    // The counter's text for an amount, as SetCoinsText writes it; the fuel panel uses the same rule.
    static std::string FormatCoins(std::int32_t coins);

    // The coin pool, null before the first frame.
    const Utils::ObjectPool* CoinPool() const { return coinPool_.get(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    static void Reflect(engine::Reflector<CoinController>& r);

private:
    void AnimateCoin(engine::RectTransform* coinRectTransform, float startDelay, std::int32_t setCoinAmountTextTo);
    engine::Routine WaitThenSetCoinsText(std::int32_t coinAmount, float waitTime);

    static inline engine::Ref<CoinController> instance_;

    std::int32_t coins_ = 0;
    std::unique_ptr<Utils::ObjectPool> coinPool_;
};

// Registers CoinController under that name.
void RegisterEconomyTypes(engine::TypeRegistry& types);

}  // namespace Orvane::Controllers
