subshader "Leaves" StandardMesh/Default;
   texture "Textures/Trees/LEAVES";
   textureFade 1;
   alphaTestRef 0.25;
subshader "Glass"
   texture "textures\\glass\\pane";
   twosided 1;
   transparent true;
