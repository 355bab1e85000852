function Html2Txt(str) 
{ 
   var txt = str;
   txt = txt.replace(/<head>[\s\S]*?<\/head>/gi,"");
   txt = txt.replace(/<script[^>]*?>[\s\S]*?<\/script>/gi,"");
   txt = txt.replace(/<br\/?>/gi,"\r\n");
   txt = txt.replace(/(<\/p>)/gi,"$1\r\n");
   txt = txt.replace(/<[^>]+>/g,"");
   txt = txt.replace(/&(nbsp|#160);/g," ");
   txt = txt.replace(/\s*\r?\n\s*/g,"\r\n\r\n");
   txt = txt.replace(/&(lt|#60);/g,"<");
   txt = txt.replace(/&(gt|#62);/g,">");
   txt = txt.replace(/&(quot|#34);/g,"\"");
   txt = txt.replace(/&(amp|#38);/g,"&");
   txt = txt.replace(/&laquo;/g,"?");
   txt = txt.replace(/&raquo;/g,"?");
   return txt;
} 
