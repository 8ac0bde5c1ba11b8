# The shop's purchases and the interstitial they remove; included by this folder's CMakeLists.txt.
citybus_add_test(iap_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/iap_test.cpp DEPS citybus_shop citybus_ads_game)
# The shop played from the garage, with the committed scenes and the game's registry.
citybus_add_test(shop_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shop_e2e_test.cpp DEPS citybus_content_support)
# The rating prompt of the committed title scene, its usage events and the feedback mail against a
# loopback submission server.
citybus_add_test(rating_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rating_test.cpp DEPS citybus_content_support citybus_rating)
