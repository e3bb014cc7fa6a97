# The preset browser's embedded assets: our icons (white shapes; the buttons recolour them), the
# default pack picture drawn at build time, and the browser's typeface (the same Inter Medium
# file the views embed; its licence already ships beside the bundles).
#
# Binary-data names follow the file names: Icon_Load.svg -> Icon_Load_svg, _DEFAULT.png ->
# _DEFAULT_png, Inter_Medium.otf -> Inter_Medium_otf.

set(browser_assets_dir ${CMAKE_CURRENT_LIST_DIR})
file(GLOB browser_icons CONFIGURE_DEPENDS ${browser_assets_dir}/icons/*.svg)

juce_add_console_app(vortelle_browserart PRODUCT_NAME "vortelle_browserart")
target_sources(vortelle_browserart PRIVATE ${browser_assets_dir}/DefaultPackPicture.cpp)
target_link_libraries(vortelle_browserart PRIVATE vortelle_art_juce)

set(browser_default_picture ${CMAKE_BINARY_DIR}/browser-art/_DEFAULT.png)
add_custom_command(
    OUTPUT ${browser_default_picture}
    COMMAND vortelle_browserart ${browser_default_picture}
    DEPENDS vortelle_browserart
    COMMENT "Drawing the default pack picture"
    VERBATIM)

vortelle_add_binary_data(PresetBrowserAssets plain_preset_manager::gui::presets::assets PresetBrowserAssets.h
    ${browser_icons} ${browser_default_picture} ${VORTELLE_ART_DIR}/fonts/Inter_Medium.otf)
set_target_properties(PresetBrowserAssets PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_dependencies(PresetBrowserAssets vortelle_art)
