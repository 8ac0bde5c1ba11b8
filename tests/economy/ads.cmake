# Adverts and the fuel-and-repair panel; included by this folder's CMakeLists.txt.
citybus_add_test(ads_game_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ads_controller_test.cpp DEPS citybus_ads_game)
citybus_add_test(buy_gas_ui_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/buy_gas_ui_test.cpp
  DEPS citybus_ads_game citybus_vehicle citybus_physics)
