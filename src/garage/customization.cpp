/*
 * Binds the garage's part holders and selection panels to the names used by reflection. The three
 * categories share template bases, so each Reflect maps the same members, variants and holder, to
 * names of its own category. Upper and lower case matter: "Exhausts" is a holder's list of models,
 * while "exhausts" is a panel's reference to the holder.
 */
#include "garage/customization.h"


void T_Exhaust::Reflect(engine::Reflector<T_Exhaust>& r) {
    // The field types are spelled out because carID and variants are declared in ItemHolder, so
    // these are pointers to base class members that must convert to T_Exhaust.
    r.Field<std::int32_t>("carID", &T_Exhaust::carID)
        .Field<std::vector<engine::Ref<engine::GameObject>>>("Exhausts", &T_Exhaust::variants);
}

void T_Guard::Reflect(engine::Reflector<T_Guard>& r) {
    r.Field<std::int32_t>("carID", &T_Guard::carID)
        .Field<std::vector<engine::Ref<engine::GameObject>>>("Guards", &T_Guard::variants);
}

void T_Horn::Reflect(engine::Reflector<T_Horn>& r) {
    r.Field<std::int32_t>("carID", &T_Horn::carID).Field<std::vector<engine::Ref<engine::GameObject>>>("Horns", &T_Horn::variants);
}

void T_ExhaustSelection::Reflect(engine::Reflector<T_ExhaustSelection>& r) {
    r.Field<engine::Ref<T_Exhaust>>("exhausts", &T_ExhaustSelection::holder)
        .Field<engine::Ref<engine::ShopWindow>>("tShop", &T_ExhaustSelection::tShop);
    // SelectExhaust only forwards the variant index to the shared Select; UpdateLocks is inherited
    // from SelectionPanel.
    r.Method("SelectExhaust", &T_ExhaustSelection::SelectExhaust).Method("UpdateLocks", &T_ExhaustSelection::UpdateLocks);
}

void T_GuardSelection::Reflect(engine::Reflector<T_GuardSelection>& r) {
    r.Field<engine::Ref<T_Guard>>("guards", &T_GuardSelection::holder)
        .Field<engine::Ref<engine::ShopWindow>>("tShop", &T_GuardSelection::tShop);
    r.Method("SelectGuard", &T_GuardSelection::SelectGuard).Method("UpdateLocks", &T_GuardSelection::UpdateLocks);
}

void T_HornSelection::Reflect(engine::Reflector<T_HornSelection>& r) {
    r.Field<engine::Ref<T_Horn>>("horns", &T_HornSelection::holder)
        .Field<engine::Ref<engine::ShopWindow>>("tShop", &T_HornSelection::tShop);
    r.Method("SelectHorn", &T_HornSelection::SelectHorn).Method("UpdateLocks", &T_HornSelection::UpdateLocks);
}
