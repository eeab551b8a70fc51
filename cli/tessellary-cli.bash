# Bash completion for tessellary-cli: its options, the values some take (methods,
# formats, edges, compressions, the roles of --map ROLE=FILE), files for inputs, -o and
# a map's file, folders for --out-dir.
# Installed as share/bash-completion/completions/tessellary-cli; the option list is
# held against the program's --help by the tests.

_tessellary_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # Bash splits "--method=sm" at the "=" (COMP_WORDBREAKS): the option is then the word
    # before the "=", and the value is being typed after it.
    local joined=
    if [[ $cur == = ]]; then
        cur= joined=yes
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]} joined=yes
    fi

    # After "--" every word is an input.
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            _tessellary_cli_files -f "$cur"
            return
        fi
    done

    local values=
    case $prev in
    --method) values="mirror smooth cut patch" ;;
    --format) values="jpg jpeg bmp png tga tif tiff gif emf webp exr jxl avif" ;;
    --vertical) values="top bottom" ;;
    --horizontal) values="left right" ;;
    --compress) values="none deflate" ;;
    --report) [[ $joined ]] && values="json" ;; # "--report" alone takes no value
    --equalize) [[ $joined ]] && return ;;         # a radius, or none
    -o | --output | --files-from)
        _tessellary_cli_files -f "$cur"
        return
        ;;
    --out-dir)
        _tessellary_cli_files -d "$cur"
        return
        ;;
    --map) # a role and its "=", the file after it (bash splits at the "=")
        mapfile -t COMPREPLY < <(compgen -S = -W "basecolor basecolour base_color albedo diffuse diff color colour
            col normal normal_gl nor_gl nrm normal_dx nor_dx height displacement disp roughness rough ao occlusion
            metallic metalness metal gloss opacity mask" -- "$cur")
        compopt -o nospace 2>/dev/null
        return
        ;;
    --region | --resize | --quality | --seed | -j | --jobs | --threads) return ;; # numbers
    esac
    if [[ $values ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
    elif [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "-o --output --out-dir --files-from -0 --null --region --vertical
            --horizontal --resize --method --seed --equalize --equalize= --fit-period --report --report= --format
            --quality --compress -j --jobs --threads --material --map --force --skip-existing -q --quiet -h --help
            -V --version" -- "$cur")
    else
        _tessellary_cli_files -f "$cur"
    fi
}

# Names of files (-f) or folders (-d) that begin with $2, each a word of its own
# whatever it holds, shown as file names are (a "/" after a folder).
_tessellary_cli_files()
{
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen "$1" -- "$2")
}

complete -F _tessellary_cli tessellary-cli
