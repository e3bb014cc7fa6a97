# Runs the artwork generator and embeds its images, the icons and the interface typeface.
#
# Defines VORTELLE_EMBEDDED_ART (every file to compile into the plug-in) and VORTELLE_DISK_ART
# (the folder holding "sd images" and "knobFrames", installed into the settings folder).

set(VORTELLE_ART_DIR ${CMAKE_BINARY_DIR}/art)
set(VORTELLE_DISK_ART ${VORTELLE_ART_DIR}/disk)

set(VORTELLE_FONT_DIR /usr/share/fonts/opentype/inter)
set(VORTELLE_FONT_NOTICE /usr/share/doc/fonts-inter/copyright)
foreach(file ${VORTELLE_FONT_DIR}/Inter-Medium.otf ${VORTELLE_FONT_DIR}/Inter-SemiBold.otf ${VORTELLE_FONT_NOTICE})
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "${file} not found: run scripts/install-deps.sh (package fonts-inter)")
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/ArtworkNames.cmake)

set(generated_art)
foreach(name IN LISTS VORTELLE_ART_IMAGES)
    list(APPEND generated_art "${VORTELLE_ART_DIR}/embedded/${name}")
endforeach()

# The stamp is the generator's one output that always changes; the art files keep their
# timestamps when their bytes do not change, so an unrelated edit of the generator re-embeds
# nothing.
set(VORTELLE_ART_STAMP ${VORTELLE_ART_DIR}/artgen.stamp)
add_custom_command(
    OUTPUT ${VORTELLE_ART_STAMP} ${generated_art}
    COMMAND vortelle_artgen ${VORTELLE_ART_DIR} ${VORTELLE_FONT_DIR}/Inter-Medium.otf ${VORTELLE_FONT_DIR}/Inter-SemiBold.otf
    COMMAND ${CMAKE_COMMAND} -E touch ${VORTELLE_ART_STAMP}
    DEPENDS vortelle_artgen ${VORTELLE_FONT_DIR}/Inter-Medium.otf ${VORTELLE_FONT_DIR}/Inter-SemiBold.otf
    COMMENT "Drawing the interface artwork"
    VERBATIM)

# The binary-data names come from the file names, so the faces are copied under names that
# keep the weight apart from the family (Inter_Medium_otf).
set(embedded_fonts)
foreach(face IN LISTS VORTELLE_FONT_FACES)
    set(copy ${VORTELLE_ART_DIR}/fonts/Inter_${face}.otf)
    add_custom_command(
        OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E copy ${VORTELLE_FONT_DIR}/Inter-${face}.otf ${copy}
        DEPENDS ${VORTELLE_FONT_DIR}/Inter-${face}.otf
        VERBATIM)
    list(APPEND embedded_fonts ${copy})
endforeach()

add_custom_target(vortelle_art ALL DEPENDS ${VORTELLE_ART_STAMP} ${embedded_fonts})

set(VORTELLE_EMBEDDED_ART ${generated_art} ${embedded_fonts})

# The font's licence goes beside the plug-in bundles.
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/Inter-copyright.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${VORTELLE_FONT_NOTICE} ${CMAKE_BINARY_DIR}/Inter-copyright.txt
    DEPENDS ${VORTELLE_FONT_NOTICE}
    VERBATIM)
add_custom_target(vortelle_font_notice ALL
    DEPENDS ${CMAKE_BINARY_DIR}/Inter-copyright.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/Vortelle_artefacts/$<CONFIG>
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/Inter-copyright.txt
            ${CMAKE_BINARY_DIR}/Vortelle_artefacts/$<CONFIG>/Inter-copyright.txt
    VERBATIM)

# JUCE's own helper refuses files that do not exist yet at configure time, and reruns only when
# its list of files changes; this one takes generated files and reruns when any of them changes.
# The namespace may be nested ("a::b"); each target names its own header.
function(vortelle_add_binary_data target namespace header)
    set(files ${ARGN})
    list(LENGTH files count)
    add_library(${target} STATIC)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode)
    file(MAKE_DIRECTORY ${folder})

    set(outputs)
    foreach(index RANGE 1 ${count})
        list(APPEND outputs ${folder}/BinaryData${index}.cpp)
    endforeach()
    list(APPEND outputs ${folder}/${header})

    set(listing)
    foreach(file IN LISTS files)
        string(APPEND listing "${file}\n")
    endforeach()
    set(input_file_list ${folder}/input_file_list)
    file(WRITE ${input_file_list}.new "${listing}")
    configure_file(${input_file_list}.new ${input_file_list} COPYONLY)

    add_custom_command(OUTPUT ${outputs}
        COMMAND juce::juceaide binarydata ${namespace} ${header} ${folder} ${input_file_list}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        DEPENDS ${input_file_list} ${files}
        VERBATIM)

    target_sources(${target} PRIVATE ${outputs})
    target_include_directories(${target} INTERFACE ${folder})
    target_compile_features(${target} PRIVATE cxx_std_17)
    target_compile_definitions(${target} INTERFACE JUCE_TARGET_HAS_BINARY_DATA=1)
endfunction()
