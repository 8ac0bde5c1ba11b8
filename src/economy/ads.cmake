# Adverts and the fuel-and-repair panel: a library of their own beside the wallet's, included by
# this folder's CMakeLists.txt after citybus_economy.
citybus_add_library(citybus_ads_game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ads_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reklam_interstitial.cpp
    ${CMAKE_CURRENT_LIST_DIR}/buy_gas_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/buy_gas_vehicle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ads_types.cpp
  DEPS citybus_economy citybus_ads citybus_ui citybus_tween citybus_core
  PRIVATE_DEPS citybus_vehicle
)
