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

# The rating prompt, its usage events and the feedback mail.
citybus_add_library(citybus_rating
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rating.cpp
  DEPS citybus_analytics citybus_mail citybus_ui citybus_core
)
