# The shop's purchases: a library of its own beside the wallet's, included by this folder's
# CMakeLists.txt after citybus_economy.
citybus_add_library(citybus_shop
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/iap_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/iap_product_button.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shop_screen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shop_types.cpp
  DEPS citybus_economy citybus_store citybus_ui citybus_core
)
