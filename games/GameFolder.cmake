# mox_game_folder(TARGET FOLDER DESCRIPTION SCRIPT): writes a game's scene files and
# out.indx from its y3dwrite description into FOLDER of the build tree, and copies its
# main script beside them, when the project builds.
function(mox_game_folder target folder description script)
    file(MAKE_DIRECTORY ${folder})
    get_filename_component(stem ${description} NAME_WE)
    add_custom_command(
        OUTPUT ${folder}/${stem}.y3d ${folder}/out.indx
        COMMAND y3dwrite_command --index ${description} ${folder}
        DEPENDS y3dwrite_command ${description}
        COMMENT "Writing the scene files of ${target}"
        VERBATIM)
    add_custom_command(
        OUTPUT ${folder}/game.lua
        COMMAND ${CMAKE_COMMAND} -E copy ${script} ${folder}/game.lua
        DEPENDS ${script}
        VERBATIM)
    add_custom_target(${target} ALL
        DEPENDS ${folder}/${stem}.y3d ${folder}/out.indx ${folder}/game.lua)
endfunction()
