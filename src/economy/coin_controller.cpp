#include "economy/coin_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/math.h"
#include "platform/core/game_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "progress/object_pool.h"
#include "progress/player_prefs_util.h"

namespace Orvane::Controllers {

using Orvane::Utils::PlayerPrefsUtil;

namespace {

constexpr int kMaxFlyingCoins = 10;
constexpr int kCoinsPerFlyingCoin = 10;

}  // namespace

CoinController::CoinController() = default;
CoinController::~CoinController() = default;

void CoinController::Awake() {
    // At once, not at the frame's end: the older one's OnDestroy runs before this one takes over.
    engine::TakeOverInstance(instance_, this);
}

void CoinController::Start() {
    coins_ = PlayerPrefsUtil::Coins();
    // A first start shows the starting balance without storing it; the first change stores it.
    if (coins_ == -1) coins_ = coinsToStart;
    SetCoinsText(coins_);
    engine::GameObject* prefab = coinPrefab ? &coinPrefab->gameObject() : nullptr;
    coinPool_ = std::make_unique<Utils::ObjectPool>(prefab, 1, animationContainer.get());
}

void CoinController::OnDestroy() {
    if (instance_.get() == this) instance_.reset();
}

std::string CoinController::FormatCoins(std::int32_t coins) {
    // Above 50 the grouped pattern never meets 0, whose digit-placeholder form would be empty.
    if (coins <= 50) return engine::Format::Int(coins) + " $";
    return engine::Format::Grouped(coins) + " $";
}

void CoinController::SetCoinsText(std::int32_t coins) {
    if (engine::Text* text = coinsText.get()) text->text = FormatCoins(coins);
}

void CoinController::GiveCoins(std::int32_t coins) {
    coins_ = engine::Mathf::SaturatingAdd(coins_, coins);
    PlayerPrefsUtil::SetCoins(coins_);
    SetCoinsText(coins_);
}

void CoinController::GiveCoinsIAP(std::int32_t coins) {
    // The animation reads the old balance, so it starts before the balance moves; the counter is
    // left to the landing coins.
    AnimateCoins(coins_, engine::Mathf::SaturatingAdd(coins_, coins), nullptr);
    coins_ = engine::Mathf::SaturatingAdd(coins_, coins);
    PlayerPrefsUtil::SetCoins(coins_);
}

void CoinController::AnimateCoins(std::int32_t fromCoinAmount, std::int32_t toCoinAmount,
                                  const std::vector<engine::Ref<engine::RectTransform>>* fromRects) {
    std::vector<engine::Ref<engine::RectTransform>> defaultRects;
    if (!fromRects) {
        // Integer division truncates toward zero, so a grant under 10 (or a payment) flies nothing.
        const long long span = static_cast<long long>(toCoinAmount) - fromCoinAmount;
        const long long count = std::min<long long>(span / kCoinsPerFlyingCoin, kMaxFlyingCoins);
        for (long long i = 0; i < count; ++i) defaultRects.push_back(animateFrom);
        fromRects = &defaultRects;
    }
    // Copied: a caller's list may change while the coins are being started.
    const std::vector<engine::Ref<engine::RectTransform>> rects = *fromRects;
    const size_t n = rects.size();
    const double span = static_cast<double>(toCoinAmount) - fromCoinAmount;
    for (size_t i = 0; i < n; ++i) {
        // Multiplying before dividing keeps every step exact, and the last one lands on
        // toCoinAmount itself whatever the size of the amounts.
        const double amount = std::trunc(fromCoinAmount + span * static_cast<double>(i + 1) / static_cast<double>(n));
        AnimateCoin(rects[i].get(), delayBetweenCoins * static_cast<float>(i), static_cast<std::int32_t>(amount));
    }
}

void CoinController::AnimateCoin(engine::RectTransform* coinRectTransform, float startDelay,
                                 std::int32_t setCoinAmountTextTo) {
    // The counter steps even where a coin cannot fly (a missing start, target or template): the
    // coin is decoration, the amount it carries is not.
    engine::RectTransform* target = animateTo.get();
    engine::RectTransform* coin =
        coinRectTransform && target && coinPool_ ? coinPool_->GetObject<engine::RectTransform>() : nullptr;
    if (coin) {
        // Cover the start rectangle in its own parent's space, then fly in the container's. Size
        // and anchored position cover it only under the same anchors and pivot, so those come
        // along too: a coin template anchored differently would otherwise start off the mark.
        coin->SetParent(coinRectTransform->parent(), false);
        coin->SetAnchorMin(coinRectTransform->anchorMin());
        coin->SetAnchorMax(coinRectTransform->anchorMax());
        coin->SetPivot(coinRectTransform->pivot());
        coin->SetSizeDelta(coinRectTransform->sizeDelta());
        coin->SetLocalScale(coinRectTransform->localScale());
        coin->SetAnchoredPosition(coinRectTransform->anchoredPosition());
        coin->SetParent(animationContainer.get(), true);

        const auto ease = engine::Tween::Ease::OutQuint;
        engine::Tween::Move(*coin, target->position(), animationDuration).SetDelay(startDelay).SetEase(ease);
        engine::Tween::ScaleX(*coin, 1, animationDuration).SetDelay(startDelay).SetEase(ease);
        engine::Tween::ScaleY(*coin, 1, animationDuration).SetDelay(startDelay).SetEase(ease);
        // Handles, not pointers: the wallet, its sound or the coin may be gone when these run.
        engine::Ref<engine::AudioSource> source = audioSource;
        engine::Ref<engine::AudioClip> clip = coinClip;
        engine::Ref<engine::GameObject> coinObject = &coin->gameObject();
        engine::Tween::SizeDelta(*coin, target->sizeDelta(), animationDuration)
            .SetDelay(startDelay)
            .SetEase(ease)
            .OnStart([source, clip] {
                if (source && clip) source->PlayOneShot(clip);
            })
            .OnComplete([source, coinObject] {
                // Cuts a clink still sounding from an earlier coin; deactivating frees the coin for the pool.
                if (source) source->Stop();
                if (coinObject) coinObject->SetActive(false);
            });
    }
    StartCoroutine(WaitThenSetCoinsText(setCoinAmountTextTo, animationDuration + startDelay));
}

engine::Routine CoinController::WaitThenSetCoinsText(std::int32_t coinAmount, float waitTime) {
    co_await engine::WaitForSeconds{waitTime};
    SetCoinsText(coinAmount);
}

void CoinController::Reflect(engine::Reflector<CoinController>& r) {
    r.Field("animateFrom", &CoinController::animateFrom)
        .Field("animateTo", &CoinController::animateTo)
        .Field("animationContainer", &CoinController::animationContainer)
        .Field("coinPrefab", &CoinController::coinPrefab)
        .Field("audioSource", &CoinController::audioSource)
        .Field("coinClip", &CoinController::coinClip)
        .Field("coinsText", &CoinController::coinsText)
        .Field("animationDuration", &CoinController::animationDuration)
        .Field("coinsToStart", &CoinController::coinsToStart)
        .Field("delayBetweenCoins", &CoinController::delayBetweenCoins);
    r.Method("GiveCoins", &CoinController::GiveCoins)
        .Method("GiveCoinsIAP", &CoinController::GiveCoinsIAP)
        .Method("SetCoinsText", &CoinController::SetCoinsText);
}

void RegisterEconomyTypes(engine::TypeRegistry& types) { types.Register<CoinController>("CoinController"); }

}  // namespace Orvane::Controllers
